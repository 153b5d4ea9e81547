#pragma once
// The terminal's raw input mode.

#include <termios.h>

#include <expected>
#include <system_error>

namespace termui {

// Raw mode on a terminal for as long as the guard lives: no line editing, no echo, no
// signals from keys (Ctrl+C arrives as a key), no output processing. The settings found
// on entry come back on `restore` or destruction.
class RawMode {
  public:
    static std::expected<RawMode, std::error_code> enable(int fd);

    RawMode(RawMode&& other) noexcept;
    RawMode& operator=(RawMode&& other) noexcept;
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
    // Restores, ignoring failure; call `restore` to see it.
    ~RawMode();

    // Puts the saved settings back; later calls do nothing.
    std::expected<void, std::error_code> restore();

  private:
    RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved), active_(true) {}

    int fd_ = -1;
    termios saved_{};
    bool active_ = false;
};

}  // namespace termui
