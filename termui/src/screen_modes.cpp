/*
 * Turns terminal modes on and off by sending fixed escape sequences through an Output and passing
 * back its result. The disable calls send the mouse modes in the reverse order of the enable
 * calls.
 */
#include "termui/screen_modes.hpp"

#include <string_view>

namespace termui {

std::expected<void, std::error_code> enter_alternate_screen(const Output& output) {
    return output("\x1b[?1049h");
}

std::expected<void, std::error_code> leave_alternate_screen(const Output& output) {
    return output("\x1b[?1049l");
}

std::expected<void, std::error_code> enable_mouse_capture(const Output& output) {
    return output("\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h");
}

std::expected<void, std::error_code> disable_mouse_capture(const Output& output) {
    return output("\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
}

std::expected<void, std::error_code> enable_bracketed_paste(const Output& output) {
    return output("\x1b[?2004h");
}

std::expected<void, std::error_code> disable_bracketed_paste(const Output& output) {
    return output("\x1b[?2004l");
}

}  // namespace termui
