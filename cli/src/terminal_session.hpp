#pragma once
// The terminal taken over for the interface, and given back.

#include <expected>

#include "shell_error.hpp"
#include "termui/output.hpp"
#include "termui/terminal_modes.hpp"

namespace kelvo::cli {

class TerminalSession {
  public:
    // Raw mode on `input_fd`, then the alternate screen and mouse capture on `output_fd`. What
    // was switched before a failing step is switched back, so a failure leaves the terminal as
    // it was.
    static std::expected<TerminalSession, ShellError> take_over(int input_fd, int output_fd);

    TerminalSession(TerminalSession&& other) noexcept;
    TerminalSession& operator=(TerminalSession&&) = delete;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    // Gives the terminal back if `restore` was not called, ignoring failures.
    ~TerminalSession();

    // Leaves raw mode, then the alternate screen, then switches mouse capture off; the first
    // failing step ends it with its error. Later calls do nothing.
    std::expected<void, ShellError> restore();

  private:
    TerminalSession(termui::RawMode raw_mode, termui::Output output)
        : raw_mode_(std::move(raw_mode)), output_(std::move(output)), held_(true) {}

    termui::RawMode raw_mode_;
    termui::Output output_;
    bool held_ = false;
};

}  // namespace kelvo::cli
