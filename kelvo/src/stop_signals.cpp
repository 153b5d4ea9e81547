/*
 * Records SIGINT and SIGTERM in a flag for polling, instead of letting them end the process.
 */
#include "stop_signals.hpp"

#include <csignal>

namespace kelvo::tool {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void record_signal(int signal_number) {
    received = signal_number;
}

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    // sa_flags stays zero, so SA_RESTART is not set.
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int received_stop_signal() {
    return received;
}

}  // namespace kelvo::tool
