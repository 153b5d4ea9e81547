#pragma once
// Switching the terminal to its alternate screen, mouse reporting and bracketed paste, and back.

#include <expected>
#include <system_error>

#include "termui/output.hpp"

namespace termui {

std::expected<void, std::error_code> enter_alternate_screen(const Output& output);
std::expected<void, std::error_code> leave_alternate_screen(const Output& output);
// Normal, button-event and any-event tracking, extended and SGR coordinates.
std::expected<void, std::error_code> enable_mouse_capture(const Output& output);
// The same modes switched off in the reverse order.
std::expected<void, std::error_code> disable_mouse_capture(const Output& output);
// Pasted text arrives marked as one paste rather than as typed keys, so a line feed in it
// cannot press Enter and a letter in it cannot act as a shortcut.
std::expected<void, std::error_code> enable_bracketed_paste(const Output& output);
std::expected<void, std::error_code> disable_bracketed_paste(const Output& output);

}  // namespace termui
