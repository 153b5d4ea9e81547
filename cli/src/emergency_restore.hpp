#pragma once
// Giving the terminal back when the program dies while it holds it: on std::terminate, before
// the previous handler prints its report, and on the signals that end a process (TERM, HUP,
// INT, QUIT, ABRT and the faults SEGV, BUS, FPE, ILL, TRAP, SYS), which are then raised again
// with their default action. Only async-signal-safe calls are made on those paths.

#include <termios.h>

namespace kelvo::cli {

// Once, at start-up, before the terminal is taken over.
void install_emergency_restore();

// From now on a death puts `saved` back on `input_fd` and writes to `output_fd` the sequences
// that leave the alternate screen, switch mouse capture off and show the cursor.
void arm_emergency_restore(int input_fd, const termios& saved, int output_fd);

// The terminal has been given back the ordinary way.
void disarm_emergency_restore();

// Gives the terminal back if it is still held and ends the process by `signal` with its
// default action. Safe in a signal handler.
[[noreturn]] void end_by_signal(int signal) noexcept;

}  // namespace kelvo::cli
