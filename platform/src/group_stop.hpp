#pragma once
// Stopping a child's process group on request: SIGTERM first, SIGKILL once the grace period
// has passed. Waits that must notice a stop go through GroupStop::poll.

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <kelvo/platform/system_error.hpp>
#include <kelvo/platform/unique_fd.hpp>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace kelvo::platform {

// Sends `signal` to the process group that `leader` leads, and to the leader itself should it
// have left that group.
void signal_group(pid_t leader, int signal);

class GroupStop {
  public:
    // Most descriptors one poll() call takes besides the stop's own.
    static constexpr std::size_t max_fds = 3;

    // `leader` must stay unreaped while this object may signal it: its id then cannot be reused.
    static std::expected<GroupStop, SystemError> watch(pid_t leader, std::stop_token token);

    // Blocks until one of `fds` (one to max_fds of them) is ready, starting the stop when it
    // is requested and sending SIGKILL when the grace period ends meanwhile.
    std::expected<void, SystemError> poll(std::span<pollfd> fds);

  private:
    // Runs on the thread that requests the stop: it only wakes the poll.
    struct Wake {
        int fd;
        void operator()() const noexcept;
    };

    GroupStop(pid_t leader, UniqueFd wake, std::unique_ptr<std::stop_callback<Wake>> callback);
    int timeout_ms() const;
    void escalate();

    pid_t leader_;
    // Declared before the callback so that the callback, which writes to it, goes first.
    UniqueFd wake_;
    std::unique_ptr<std::stop_callback<Wake>> callback_;
    std::optional<std::chrono::steady_clock::time_point> kill_at_;
    bool killed_ = false;
};

}  // namespace kelvo::platform
