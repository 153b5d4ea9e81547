#pragma once
// Waiting for terminal input with a time limit.

#include <chrono>
#include <expected>
#include <optional>
#include <system_error>

#include "termui/event.hpp"
#include "termui/key_decoder.hpp"

namespace termui {

// The error of reading input that has ended (end of file or hang-up).
std::error_code input_closed_error();

class EventReader {
  public:
    // Reads `fd` (usually standard input, in raw mode); the descriptor stays the caller's.
    explicit EventReader(int fd) : fd_(fd) {}

    // The next event, waiting at most `timeout` (0 to a day) for one; nothing when none
    // came in time.
    // A lone ESC becomes Esc once it has waited its time, even within one call. A signal
    // caught meanwhile ends the wait early, with no event, so that the caller sees at once
    // what the signal's handler changed (a new size, a request to end).
    std::expected<std::optional<Event>, std::error_code> poll_event(
        std::chrono::milliseconds timeout);

  private:
    int fd_;
    KeyDecoder decoder_;
};

}  // namespace termui
