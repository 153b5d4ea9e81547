/*
 * Waits on the terminal's input with poll, feeds the bytes it reads into the key decoder and
 * returns the first event decoded, or none once the timeout is up. The decoder may ask to be woken
 * sooner, and the wait is cut short to that deadline. End of input and read or poll failures come
 * back as error codes, the former in its own category.
 */
#include "termui/event_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace termui {
namespace {

class InputCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "termui input"; }
    std::string message(int) const override { return "terminal input closed"; }
};

std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace

// A single static category, so every call returns the same code and callers can compare against
// it.
std::error_code input_closed_error() {
    static const InputCategory category;
    return {1, category};
}

std::expected<std::optional<Event>, std::error_code> EventReader::poll_event(
    std::chrono::milliseconds timeout) {
    using Clock = KeyDecoder::Clock;
    // Bounded so the deadline cannot overflow and the wait fits poll's argument.
    const auto limit = std::clamp<std::chrono::milliseconds>(timeout, std::chrono::milliseconds{0},
                                                             std::chrono::hours{24});
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto now = Clock::now();
        // Events already decoded from earlier bytes come back before any wait.
        if (auto event = decoder_.next(now)) {
            return event;
        }
        auto wake = deadline;
        if (const auto escape = decoder_.deadline()) {
            wake = std::min(wake, *escape);
        }
        // Rounded up so poll does not wake just short of the deadline and go round again with a
        // zero wait.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(wake - now, Clock::duration::zero()));
        pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
        const int count = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (count < 0) {
            // An interrupting signal ends the call with whatever the decoder holds, possibly
            // nothing, so the caller can react to it.
            if (errno == EINTR) {
                return decoder_.next(Clock::now());
            }
            return std::unexpected(last_error());
        }
        // A timeout before the overall deadline means only the decoder's deadline passed; the loop
        // runs again so next() can give up what it was holding.
        if (count == 0) {
            if (Clock::now() >= deadline) {
                return decoder_.next(Clock::now());
            }
            continue;
        }
        if ((ready.revents & POLLNVAL) != 0) {
            return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
        }
        std::array<char, 4096> bytes{};
        const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return std::unexpected(last_error());
        }
        // A read of zero bytes is end of input, reported as input_closed_error.
        if (got == 0) {
            return std::unexpected(input_closed_error());
        }
        decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
    }
}

}  // namespace termui
