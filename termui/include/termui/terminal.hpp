#pragma once
// The drawing surface: every frame is rendered whole into a buffer, and only the cells
// that differ from the previous frame are sent to the terminal.

#include <array>
#include <expected>
#include <functional>
#include <string>
#include <system_error>

#include "termui/buffer.hpp"
#include "termui/output.hpp"

namespace termui {

class Terminal {
  public:
    Terminal(Output output, SizeSource size);
    // Draws on the terminal of `fd`, asking it for its size.
    explicit Terminal(int fd);

    Terminal(Terminal&& other) noexcept;
    Terminal& operator=(Terminal&&) = delete;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // Shows the cursor again if drawing hid it; a failure goes to standard error as
    // "Failed to show the cursor: " and the reason.
    ~Terminal();

    // One frame: reads the size (a new size clears the screen), lets `render` draw into a
    // blank buffer of that size, writes what changed in a single write and keeps the
    // frame for the next comparison. The cursor is hidden from the first frame on.
    // `render` must not resize the buffer.
    std::expected<void, std::error_code> draw(const std::function<void(Buffer&)>& render);

    // The terminal's size now, as the next frame would read it.
    [[nodiscard]] std::expected<Size, std::error_code> size() const { return size_(); }

    // The area of the last frame.
    [[nodiscard]] const Rect& area() const { return buffers_[current_].area(); }

  private:
    Output output_;
    SizeSource size_;
    std::array<Buffer, 2> buffers_;
    std::size_t current_ = 0;
    bool cursor_hidden_ = false;
    std::string frame_;
};

}  // namespace termui
