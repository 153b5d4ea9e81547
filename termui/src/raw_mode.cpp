/*
 * Puts a terminal into raw mode and back. enable saves the current settings and applies those from
 * cfmakeraw. The RawMode it returns restores the saved settings once, either through restore or on
 * destruction. Moving hands that duty to the new object.
 */
#include "termui/raw_mode.hpp"

#include <cerrno>
#include <utility>

namespace termui {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Draining output before the change can be interrupted by a signal.
int set_attributes(int fd, const termios& settings) {
    int result = 0;
    do {
        result = ::tcsetattr(fd, TCSADRAIN, &settings);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

std::expected<RawMode, std::error_code> RawMode::enable(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) {
        return std::unexpected(last_error());
    }
    termios raw = saved;
    ::cfmakeraw(&raw);
    if (set_attributes(fd, raw) != 0) {
        return std::unexpected(last_error());
    }
    return RawMode(fd, saved);
}

RawMode::RawMode(RawMode&& other) noexcept
    : fd_(other.fd_), saved_(other.saved_), active_(std::exchange(other.active_, false)) {}

RawMode& RawMode::operator=(RawMode&& other) noexcept {
    // Restores this object's own terminal before taking over the other's settings.
    if (this != &other) {
        (void)restore();
        fd_ = other.fd_;
        saved_ = other.saved_;
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

RawMode::~RawMode() {
    (void)restore();
}

std::expected<void, std::error_code> RawMode::restore() {
    // The flag is cleared before restoring, so a failed restore is not tried again and later calls
    // do nothing.
    if (!std::exchange(active_, false)) {
        return {};
    }
    if (set_attributes(fd_, saved_) != 0) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace termui
