/*
 * Takes the terminal over for the full-screen interface and gives it back. take_over saves the
 * termios settings, enables raw mode and arms the emergency restore with the saved settings. It
 * then writes the alternate-screen, mouse-capture and bracketed-paste switches. The session it
 * returns owns the raw mode and the output. restore, called directly or by the destructor, does
 * its work at most once per session, guarded by held_.
 */
#include "terminal_session.hpp"

#include <termios.h>

#include <cerrno>
#include <utility>

#include "emergency_restore.hpp"

namespace kelvo::cli {

std::expected<TerminalSession, ShellError> TerminalSession::take_over(int input_fd, int output_fd) {
    termios saved{};
    // Read before raw mode is enabled, so the emergency restore gets the settings as they were; a
    // failure here has switched nothing yet.
    if (::tcgetattr(input_fd, &saved) != 0) {
        return std::unexpected(ShellError::from("cannot switch the terminal to raw mode",
                                                {errno, std::system_category()}));
    }
    auto raw_mode = termui::RawMode::enable(input_fd);
    if (!raw_mode) {
        return std::unexpected(
            ShellError::from("cannot switch the terminal to raw mode", raw_mode.error()));
    }
    arm_emergency_restore(input_fd, saved, output_fd);
    // From here on the session holds raw mode, so each failing step calls restore on it before
    // returning.
    TerminalSession session(std::move(*raw_mode), termui::fd_output(output_fd));
    if (auto entered = termui::enter_alternate_screen(session.output_); !entered) {
        (void)session.restore();
        return std::unexpected(
            ShellError::from("cannot switch to the alternate screen", entered.error()));
    }
    if (auto captured = termui::enable_mouse_capture(session.output_); !captured) {
        (void)session.restore();
        return std::unexpected(
            ShellError::from("cannot switch mouse capture on", captured.error()));
    }
    if (auto marked = termui::enable_bracketed_paste(session.output_); !marked) {
        (void)session.restore();
        return std::unexpected(
            ShellError::from("cannot switch bracketed paste on", marked.error()));
    }
    return session;
}

// held_ moves out as false, so restore and the destructor of the moved-from session do nothing.
TerminalSession::TerminalSession(TerminalSession&& other) noexcept
    : raw_mode_(std::move(other.raw_mode_)),
      output_(std::move(other.output_)),
      held_(std::exchange(other.held_, false)) {}

TerminalSession::~TerminalSession() {
    (void)restore();
}

std::expected<void, ShellError> TerminalSession::restore() {
    // held_ is cleared before any step, so a step that fails is not tried again by a later call or
    // by the destructor.
    if (!std::exchange(held_, false)) {
        return {};
    }
    // Done before the steps, so it happens even when one of them fails.
    disarm_emergency_restore();
    if (auto left = raw_mode_.restore(); !left) {
        return std::unexpected(ShellError::from("cannot leave raw mode", left.error()));
    }
    // The sequences are written straight to the descriptor, so nothing is left to flush.
    if (auto left = termui::leave_alternate_screen(output_); !left) {
        return std::unexpected(ShellError::from("cannot leave the alternate screen", left.error()));
    }
    if (auto released = termui::disable_mouse_capture(output_); !released) {
        return std::unexpected(
            ShellError::from("cannot switch mouse capture off", released.error()));
    }
    if (auto unmarked = termui::disable_bracketed_paste(output_); !unmarked) {
        return std::unexpected(
            ShellError::from("cannot switch bracketed paste off", unmarked.error()));
    }
    return {};
}

}  // namespace kelvo::cli
