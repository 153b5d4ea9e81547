/*
 * Draws frames with two buffers. Each draw renders into one buffer, diffs it against the other
 * (the last frame shown) and collects the escape output in frame_. The frame_ text is written in
 * one output call and then the buffers swap roles. Cursor hiding is sent with the first successful
 * draw, and the cursor is shown again on destruction only when a draw has hidden it.
 */
#include "termui/terminal.hpp"

#include <cstdio>
#include <utility>

#include "diff.hpp"

namespace termui {

Terminal::Terminal(Output output, SizeSource size)
    : output_(std::move(output)), size_(std::move(size)) {}

Terminal::Terminal(int fd) : Terminal(fd_output(fd), fd_size(fd)) {}

Terminal::Terminal(Terminal&& other) noexcept
    : output_(std::move(other.output_)),
      size_(std::move(other.size_)),
      buffers_(std::move(other.buffers_)),
      current_(other.current_),
      cursor_hidden_(std::exchange(other.cursor_hidden_, false)),
      frame_(std::move(other.frame_)) {}

Terminal::~Terminal() {
    if (!cursor_hidden_) {
        return;
    }
    if (const auto shown = output_("\x1b[?25h"); !shown) {
        std::fprintf(stderr, "Failed to show the cursor: %s\n", shown.error().message().c_str());
    }
}

std::expected<void, std::error_code> Terminal::draw(const std::function<void(Buffer&)>& render) {
    const auto size = size_();
    if (!size) {
        return std::unexpected(size.error());
    }
    const Rect area{0, 0, size->width, size->height};
    frame_.clear();
    if (!cursor_hidden_) {
        frame_ += "\x1b[?25l";
    }
    Buffer& next = buffers_[current_];
    Buffer& previous = buffers_[1 - current_];
    if (area != previous.area()) {
        // The screen is blanked, which is what a blank previous frame stands for.
        next.resize(area);
        previous.resize(area);
        frame_ += "\x1b[2J";
    } else {
        next.reset();
    }
    render(next);
    detail::write_updates(detail::diff(previous, next), frame_);
    // When the write fails, the function returns before current_ and cursor_hidden_ change. The
    // next draw then renders into the same buffer again and sends the hide sequence again.
    if (!frame_.empty()) {
        if (auto written = output_(frame_); !written) {
            return written;
        }
    }
    cursor_hidden_ = true;
    current_ = 1 - current_;
    return {};
}

}  // namespace termui
