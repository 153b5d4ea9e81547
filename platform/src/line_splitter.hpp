#pragma once
// Cuts a byte stream into lines: LF ends a line, a CR just before it is dropped, and what is
// left at the end of the stream is a last line of its own.

#include <string>
#include <string_view>

namespace kelvo::platform {

class LineSplitter {
  public:
    template <typename Emit>
    void feed(std::string_view chunk, Emit&& emit) {
        std::size_t search = pending_.size();
        pending_.append(chunk);
        std::size_t start = 0;
        std::size_t newline = 0;
        while ((newline = pending_.find('\n', search)) != std::string::npos) {
            std::size_t end = newline;
            if (end > start && pending_[end - 1] == '\r') {
                --end;
            }
            emit(std::string_view(pending_).substr(start, end - start));
            start = newline + 1;
            search = start;
        }
        pending_.erase(0, start);
    }

    template <typename Emit>
    void finish(Emit&& emit) {
        if (!pending_.empty()) {
            emit(std::string_view(pending_));
            pending_.clear();
        }
    }

  private:
    std::string pending_;
};

}  // namespace kelvo::platform
