/*
 * Consumes the subprocess and reads its stdout and stderr pipes into two strings until both reach
 * end of file. It then waits for the child's exit under the same stop watch and returns the output
 * with the exit code. All polling goes through the group watch. An error from setting up the
 * watch, from polling or from reading kills and reaps the child before returning.
 */
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <kelvo/platform/subprocess.hpp>
#include <span>

#include "child_exit.hpp"
#include "group_stop.hpp"

namespace kelvo::platform {

std::expected<CollectedOutput, SystemError> Subprocess::collect(std::stop_token stop) && {
    auto group = GroupStop::watch(pid_, std::move(stop));
    if (!group) {
        kill_and_reap();
        return std::unexpected(group.error());
    }
    CollectedOutput output;
    std::array<UniqueFd*, 2> pipes{&out_, &err_};
    std::array<std::string*, 2> sinks{&output.out, &output.err};
    std::array<char, 65536> buffer;
    while (out_.valid() || err_.valid()) {
        std::array<pollfd, 2> fds{};
        std::array<std::size_t, 2> owners{};
        nfds_t count = 0;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (pipes[i]->valid()) {
                fds[count] = pollfd{pipes[i]->get(), POLLIN, 0};
                // owners maps each poll slot back to its pipe, since a closed pipe gets no slot.
                owners[count++] = i;
            }
        }
        if (auto polled = group->poll(std::span(fds.data(), count)); !polled) {
            kill_and_reap();
            return std::unexpected(polled.error());
        }
        for (nfds_t k = 0; k < count; ++k) {
            if (fds[k].revents == 0) {
                continue;
            }
            const std::size_t i = owners[k];
            const ssize_t n = ::read(pipes[i]->get(), buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0) {
                // End of file closes that pipe, which takes it out of later polls.
                pipes[i]->reset();
            } else if (errno != EINTR) {
                const SystemError error = SystemError::from_errno(errno);
                kill_and_reap();
                return std::unexpected(error);
            }
        }
    }
    // A child that closed its pipes may still run; a stop has to reach it before the wait.
    if (const UniqueFd exit_fd(open_pidfd(pid_)); exit_fd.valid()) {
        pollfd exit{exit_fd.get(), POLLIN, 0};
        if (auto ended = group->poll(std::span(&exit, 1)); !ended) {
            kill_and_reap();
            return std::unexpected(ended.error());
        }
    }
    auto code = await_exit(pid_);
    // Cleared before the result is checked, so the destructor does not signal a pid that has
    // already been waited for.
    pid_ = -1;
    if (!code) {
        return std::unexpected(code.error());
    }
    output.exit_code = *code;
    return output;
}

}  // namespace kelvo::platform
