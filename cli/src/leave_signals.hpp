#pragma once
// The signals that ask the program to end (TERM, HUP, INT) end it the ordinary way, so that a
// running build is stopped and cleaned up before the terminal is given back: the first one is
// only recorded, for the loop to quit on, and the program then ends by it. A second one, or
// the first still not acted on after the grace, ends the process at once through the
// emergency restore.

#include <chrono>

namespace kelvo::cli {

// After install_emergency_restore, whose handling it replaces for those signals. A signal the
// program was started to ignore stays ignored.
void install_leave_signals(std::chrono::seconds grace);

// The signal that asked the program to end, or 0.
int requested_leave_signal();

// Ends the process by the signal that asked it to end; returns when none did.
void end_by_requested_signal();

}  // namespace kelvo::cli
