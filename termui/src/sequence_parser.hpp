#pragma once
// Reading one event from the front of the terminal's bytes (internal).

#include <cstddef>
#include <optional>
#include <string_view>

#include "termui/event.hpp"

namespace termui::detail {

struct Parsed {
    // Bytes taken; 0 when `bytes` ends inside a sequence and more are needed.
    std::size_t length = 0;
    // Empty when the bytes were swallowed (an unknown sequence).
    std::optional<Event> event;
};

// Reads the event at the front of non-empty `bytes`.
Parsed parse_event(std::string_view bytes);

// Reads the incomplete sequence at the front of `bytes` as what it is when no more bytes
// come: a lone ESC, the text of a paste so far, or an invalid character.
Parsed give_up(std::string_view bytes);

}  // namespace termui::detail
