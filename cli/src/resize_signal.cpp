#include "resize_signal.hpp"

#include <csignal>

namespace kelvo::cli {
namespace {

// Interrupting the wait is all it is for: the loop reads the size on every turn.
void on_resize(int) {}

}  // namespace

void install_resize_signal() {
    struct sigaction action {};
    action.sa_handler = on_resize;
    // Other threads' system calls carry on; the wait for input ends, as poll is never
    // restarted.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace kelvo::cli
