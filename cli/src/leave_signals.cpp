#include "leave_signals.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

#include "emergency_restore.hpp"

namespace kelvo::cli {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal is kept by a signal handler");

constexpr std::array kLeaveSignals{SIGTERM, SIGHUP, SIGINT};

std::atomic<int> requested{0};
unsigned grace_seconds = 0;

void on_leave_signal(int signal) {
    int first = 0;
    if (!requested.compare_exchange_strong(first, signal)) {
        end_by_signal(signal);
    }
    // The loop may be stuck where it cannot notice; the alarm bounds the wait.
    (void)::alarm(grace_seconds);
}

void on_grace_over(int) {
    end_by_signal(requested.load());
}

void install(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    // The build threads' system calls carry on where they can rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr);
}

}  // namespace

void install_leave_signals(std::chrono::seconds grace) {
    grace_seconds = static_cast<unsigned>(grace.count());
    for (const int signal : kLeaveSignals) {
        install(signal, on_leave_signal);
    }
    install(SIGALRM, on_grace_over);
}

int requested_leave_signal() {
    return requested.load();
}

void end_by_requested_signal() {
    if (const int signal = requested.load(); signal != 0) {
        end_by_signal(signal);
    }
}

}  // namespace kelvo::cli
