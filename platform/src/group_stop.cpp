/*
 * Stops a child's process group when a stop token fires, without a second thread. watch registers
 * a stop_callback that writes to an eventfd, and poll adds that eventfd to the caller's
 * descriptors. When the eventfd turns readable, the group gets SIGTERM and a deadline is stored in
 * kill_at_. Later polls use the time left as their timeout, and escalate sends SIGKILL once the
 * deadline has passed. A token that can never be stopped gives no eventfd, so poll is plain poll
 * with EINTR retried.
 */
#include "group_stop.hpp"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <kelvo/platform/subprocess.hpp>
#include <utility>

namespace kelvo::platform {

void signal_group(pid_t leader, int signal) {
    ::kill(-leader, signal);
    // A leader that has moved to another group, or whose group getpgid cannot report, might miss
    // the group signal, so it is signalled directly too.
    if (::getpgid(leader) != leader) {
        ::kill(leader, signal);
    }
}

void GroupStop::Wake::operator()() const noexcept {
    // Adds one to the eventfd counter. Nothing reads the counter back, so the descriptor stays
    // readable from then on. A failed write is ignored because this runs noexcept on the
    // requesting thread.
    const std::uint64_t one = 1;
    (void)::write(fd, &one, sizeof one);
}

std::expected<GroupStop, SystemError> GroupStop::watch(pid_t leader, std::stop_token token) {
    if (!token.stop_possible()) {
        return GroupStop(leader, UniqueFd(), nullptr);
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.valid()) {
        return std::unexpected(SystemError::from_errno(errno));
    }
    // A stop requested already runs the callback here, so the first poll starts it.
    auto callback = std::make_unique<std::stop_callback<Wake>>(std::move(token), Wake{wake.get()});
    return GroupStop(leader, std::move(wake), std::move(callback));
}

GroupStop::GroupStop(pid_t leader, UniqueFd wake,
                     std::unique_ptr<std::stop_callback<Wake>> callback)
    : leader_(leader), wake_(std::move(wake)), callback_(std::move(callback)) {}

std::expected<void, SystemError> GroupStop::poll(std::span<pollfd> fds) {
    // all holds max_fds caller descriptors plus the wake entry, so more than max_fds would
    // overflow it.
    if (fds.empty() || fds.size() > max_fds) {
        return std::unexpected(SystemError{EINVAL, "unsupported number of descriptors to poll"});
    }
    for (;;) {
        // Rebuilt on every round because poll overwrites revents and the wake entry is present
        // only until the stop begins.
        std::array<pollfd, max_fds + 1> all{};
        std::ranges::copy(fds, all.begin());
        nfds_t count = fds.size();
        // Once the stop has begun the descriptor stays readable and has nothing more to say.
        const bool await_stop = wake_.valid() && !kill_at_;
        if (await_stop) {
            all[count++] = pollfd{wake_.get(), POLLIN, 0};
        }
        if (::poll(all.data(), count, timeout_ms()) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(SystemError::from_errno(errno));
        }
        // The wake entry sits right after the caller's descriptors, at index fds.size().
        if (await_stop && all[fds.size()].revents != 0) {
            signal_group(leader_, SIGTERM);
            kill_at_ = std::chrono::steady_clock::now() + stop_grace_period;
        }
        // Runs after every return from poll. A timeout with nothing ready lands here, sends
        // SIGKILL, and the loop then waits with no timeout.
        escalate();
        bool ready = false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            fds[i].revents = all[i].revents;
            ready = ready || all[i].revents != 0;
        }
        if (ready) {
            return {};
        }
    }
}

// A deadline 1500.2 ms away gives 1501 after rounding up. A deadline already past gives 0 rather
// than a negative value, because a negative timeout would make poll wait forever.
int GroupStop::timeout_ms() const {
    if (!kill_at_ || killed_) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*kill_at_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void GroupStop::escalate() {
    if (kill_at_ && !killed_ && std::chrono::steady_clock::now() >= *kill_at_) {
        signal_group(leader_, SIGKILL);
        killed_ = true;
    }
}

}  // namespace kelvo::platform
