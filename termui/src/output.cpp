/*
 * Sends bytes to a terminal and reads its size. fd_output wraps write_all for a descriptor,
 * string_output appends to a string, and fd_size wraps terminal_size. Each is returned as a
 * callable that the rest of the library takes.
 */
#include "termui/output.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace termui {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    // Loops over short writes and retries after EINTR. On a non-blocking descriptor, EAGAIN waits
    // for POLLOUT with no timeout before trying again.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return std::unexpected(last_error());
            }
            continue;
        }
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace

Output fd_output(int fd) {
    return [fd](std::string_view bytes) { return write_all(fd, bytes); };
}

Output string_output(std::string& sink) {
    // Captures sink by reference, so the string must outlive the returned Output.
    return [&sink](std::string_view bytes) -> std::expected<void, std::error_code> {
        sink += bytes;
        return {};
    };
}

std::expected<Size, std::error_code> terminal_size(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return std::unexpected(last_error());
    }
    // Size takes the column count first, then the row count.
    return Size{size.ws_col, size.ws_row};
}

SizeSource fd_size(int fd) {
    return [fd] { return terminal_size(fd); };
}

}  // namespace termui
