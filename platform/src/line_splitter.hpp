#pragma once
// Cuts a byte stream into lines: LF ends a line, a CR just before it is dropped, and what is
// left at the end of the stream is a last line of its own. A line longer than the limit keeps
// only its first bytes and counts the rest, so it is never held whole, even while it arrives.

#include <cstddef>
#include <cstdint>
#include <kelvo/platform/subprocess.hpp>
#include <string>
#include <string_view>

namespace kelvo::platform {

class LineSplitter {
  public:
    explicit LineSplitter(std::size_t limit = max_line_bytes) : limit_(limit) {}

    template <typename Emit>
    void feed(std::string_view chunk, Emit&& emit) {
        for (;;) {
            const std::size_t newline = chunk.find('\n');
            if (newline == std::string_view::npos) {
                keep(chunk);
                return;
            }
            std::string_view line = chunk.substr(0, newline);
            // A whole short line within the chunk needs no copy.
            if (pending_.empty() && left_out_ == 0 && line.size() <= limit_) {
                if (line.ends_with('\r')) {
                    line.remove_suffix(1);
                }
                emit(line);
            } else {
                keep(line);
                end_line(emit, true);
            }
            chunk.remove_prefix(newline + 1);
        }
    }

    template <typename Emit>
    void finish(Emit&& emit) {
        if (!pending_.empty() || left_out_ > 0) {
            end_line(emit, false);
        }
    }

  private:
    void keep(std::string_view part) {
        if (part.empty()) {
            return;
        }
        const std::size_t room =
            left_out_ == 0 && pending_.size() < limit_ ? limit_ - pending_.size() : 0;
        pending_.append(part.substr(0, room));
        if (part.size() > room) {
            left_out_ += part.size() - room;
            left_out_ends_with_cr_ = part.back() == '\r';
        }
    }

    template <typename Emit>
    void end_line(Emit& emit, bool newline) {
        if (newline && left_out_ > 0) {
            left_out_ -= left_out_ends_with_cr_ ? 1 : 0;
        } else if (newline && pending_.ends_with('\r')) {
            pending_.pop_back();
        }
        if (left_out_ > 0) {
            const std::size_t kept = whole_characters(pending_);
            left_out_ += pending_.size() - kept;
            pending_.resize(kept);
            pending_ += cut_line_marker(left_out_);
        }
        emit(std::string_view(pending_));
        pending_.clear();
        left_out_ = 0;
    }

    // The length of `bytes` without a UTF-8 character the cut left incomplete at its end.
    static std::size_t whole_characters(std::string_view bytes) {
        for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((byte & 0xC0) == 0x80) {
                continue;
            }
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? bytes.size() - back : bytes.size();
        }
        return bytes.size();
    }

    std::size_t limit_;
    std::string pending_;
    std::uint64_t left_out_ = 0;
    bool left_out_ends_with_cr_ = false;
};

}  // namespace kelvo::platform
