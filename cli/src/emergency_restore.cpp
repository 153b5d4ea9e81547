#include "emergency_restore.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace kelvo::cli {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read in signal handlers");

constexpr std::string_view kLeaveSequences =
    "\x1b[?1049l"
    "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[?2004l"
    "\x1b[?25h";

// The requests to end and the faults: each would otherwise leave the terminal raw, on the
// alternate screen, with mouse reporting on.
constexpr std::array kFatalSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV,
                                   SIGBUS,  SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Written before `armed` is set and read only after it has been taken, so the atomic flag
// orders them.
std::atomic<bool> armed{false};
int saved_input_fd = -1;
int saved_output_fd = -1;
termios saved_settings{};
std::terminate_handler previous_terminate = nullptr;

// Restores at most once, whichever thread or signal gets here first.
void restore_now() noexcept {
    if (!armed.exchange(false)) {
        return;
    }
    (void)::tcsetattr(saved_input_fd, TCSANOW, &saved_settings);
    std::string_view rest = kLeaveSequences;
    while (!rest.empty()) {
        const ssize_t written = ::write(saved_output_fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void on_terminate() {
    restore_now();
    if (previous_terminate != nullptr) {
        previous_terminate();
    }
    std::abort();
}

// SA_RESETHAND has put the default action back and SA_NODEFER lets the raise through at once.
void on_fatal_signal(int signal) {
    restore_now();
    (void)::raise(signal);
}

}  // namespace

void install_emergency_restore() {
    previous_terminate = std::set_terminate(on_terminate);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) {
        // A signal the program was started to ignore (nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            (void)::sigaction(signal, &action, nullptr);
        }
    }
}

void arm_emergency_restore(int input_fd, const termios& saved, int output_fd) {
    saved_input_fd = input_fd;
    saved_output_fd = output_fd;
    saved_settings = saved;
    armed.store(true);
}

void disarm_emergency_restore() {
    armed.store(false);
}

void end_by_signal(int signal) noexcept {
    restore_now();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr);
    // Inside its own handler the signal is blocked; it has to get through now.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    (void)::raise(signal);
    // Only a signal whose default action leaves the process running gets here.
    ::_exit(128 + signal);
}

}  // namespace kelvo::cli
