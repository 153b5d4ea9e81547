/*
 * Consumes the subprocess and passes each line of its stdout and stderr to the handlers. It polls
 * both pipes and, when one is available, a pidfd for the child's exit. Each round reads from one
 * ready source picked at random, so a busy stream cannot starve the other, and a read that empties
 * the pipe is followed by a short sleep. Once the exit is seen or every descriptor has closed, the
 * pipes are drained to end of file and only then is the child reaped. A read error on one stream
 * is reported through on_read_error and drops only that stream, while a poll failure kills and
 * reaps the child.
 */
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <kelvo/platform/subprocess.hpp>
#include <random>
#include <span>
#include <string>
#include <thread>

#include "child_exit.hpp"
#include "group_stop.hpp"
#include "line_splitter.hpp"

namespace kelvo::platform {

namespace {

constexpr std::size_t read_buffer_size = 65536;
// After a read that emptied the pipe, output is let to gather this long before the next one:
// a flood then costs a wake-up per pipe-full, not one per write of the child.
constexpr std::chrono::microseconds gather_time{1000};

struct Source {
    OutputStream stream;
    UniqueFd fd;
    LineSplitter lines;
};

enum class ReadStatus { Data, End, Interrupted, Failed };

struct ReadResult {
    ReadStatus status;
    int error = 0;
    std::size_t bytes = 0;
};

ReadResult read_once(Source& source, const LineHandlers& handlers) {
    std::array<char, read_buffer_size> buffer;
    const ssize_t n = ::read(source.fd.get(), buffer.data(), buffer.size());
    const auto emit = [&](std::string_view line) {
        if (handlers.on_line) {
            handlers.on_line(source.stream, line);
        }
    };
    if (n > 0) {
        source.lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), emit);
        return {.status = ReadStatus::Data, .bytes = static_cast<std::size_t>(n)};
    }
    if (n == 0) {
        // Flushes any last line that had no line end when the pipe closed.
        source.lines.finish(emit);
        source.fd.reset();
        return {ReadStatus::End};
    }
    if (errno == EINTR) {
        return {ReadStatus::Interrupted};
    }
    return {ReadStatus::Failed, errno};
}

std::size_t pick(std::size_t count) {
    // There is one generator per thread, seeded once, and the draw is uniform over 0 to count-1.
    thread_local std::minstd_rand random(std::random_device{}());
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

}  // namespace

// For 42, this gives " [… 42 bytes left out]" with its leading space.
std::string cut_line_marker(std::uint64_t left_out) {
    return " [\u2026 " + std::to_string(left_out) + " bytes left out]";
}

std::expected<int, SystemError> Subprocess::stream(const LineHandlers& handlers,
                                                   std::stop_token stop) && {
    auto group = GroupStop::watch(pid_, std::move(stop));
    if (!group) {
        kill_and_reap();
        return std::unexpected(group.error());
    }
    std::array<Source, 2> sources{Source{OutputStream::Stdout, std::move(out_), LineSplitter()},
                                  Source{OutputStream::Stderr, std::move(err_), LineSplitter()}};
    // Without a pidfd (kernels before 5.3) the exit is noticed once both pipes have closed.
    const UniqueFd exit_fd(open_pidfd(pid_));
    for (;;) {
        std::array<pollfd, 3> fds{};
        std::array<Source*, 3> owners{};
        nfds_t count = 0;
        for (Source& source : sources) {
            if (source.fd.valid()) {
                owners[count] = &source;
                fds[count++] = pollfd{source.fd.get(), POLLIN, 0};
            }
        }
        if (exit_fd.valid()) {
            owners[count] = nullptr;
            fds[count++] = pollfd{exit_fd.get(), POLLIN, 0};
        }
        // Both pipes closed and no pidfd: the exit is next.
        if (count == 0) {
            break;
        }
        if (auto polled = group->poll(std::span(fds.data(), count)); !polled) {
            kill_and_reap();
            return std::unexpected(polled.error());
        }
        std::array<nfds_t, 3> ready{};
        std::size_t ready_count = 0;
        for (nfds_t k = 0; k < count; ++k) {
            if (fds[k].revents != 0) {
                ready[ready_count++] = k;
            }
        }
        // Picking the pidfd slot ends the loop even if the pipes still hold data; the drain below
        // reads that data.
        Source* chosen = owners[ready[pick(ready_count)]];
        if (chosen == nullptr) {
            break;
        }
        if (const ReadResult result = read_once(*chosen, handlers);
            result.status == ReadStatus::Failed) {
            chosen->fd.reset();
            if (handlers.on_read_error) {
                handlers.on_read_error(chosen->stream, SystemError::from_errno(result.error));
            }
        } else if (result.status == ReadStatus::Data && result.bytes < read_buffer_size) {
            std::this_thread::sleep_for(gather_time);
        }
    }
    // The child is reaped only after this, so its group id stays ours for a stop meanwhile.
    for (Source& source : sources) {
        while (source.fd.valid()) {
            pollfd readable{source.fd.get(), POLLIN, 0};
            if (!group->poll(std::span(&readable, 1)) ||
                read_once(source, handlers).status == ReadStatus::Failed) {
                source.fd.reset();
            }
        }
    }
    auto code = await_exit(pid_);
    pid_ = -1;
    // A wait error is returned as it is.
    return code;
}

}  // namespace kelvo::platform
