#pragma once
// A resize of the terminal (SIGWINCH) cuts the loop's wait for input short, so that the loop
// can wait long while nothing else changes the screen and still redraw a resized one at once.

namespace kelvo::cli {

// Once, at start-up. The kernel hands a signal for the process to its main thread first, the
// one that waits for input.
void install_resize_signal();

}  // namespace kelvo::cli
