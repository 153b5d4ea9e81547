/*
 * Tests RawMode and terminal_size on a pseudo-terminal from openpty and on a pipe, which is not a
 * terminal.
 */
#include "termui/raw_mode.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "termui/output.hpp"

namespace termui {
namespace {

// A pseudo-terminal pair, closed at the end.
struct Pty {
    int controller = -1;
    int device = -1;
    Pty() {
        // A known 80x24 size lets the size test compare exact values, given width first.
        winsize size{.ws_row = 24, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(::openpty(&controller, &device, nullptr, nullptr, &size), 0);
    }
    ~Pty() {
        ::close(controller);
        ::close(device);
    }
};

TEST(RawMode, SwitchesLineEditingOffUntilRestored) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.device, &before), 0);
    {
        auto raw = RawMode::enable(pty.device);
        ASSERT_TRUE(raw);
        termios during{};
        ASSERT_EQ(::tcgetattr(pty.device, &during), 0);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_TRUE(raw->restore());
        // A second restore must also succeed, and the guard leaving scope afterwards must not
        // disturb the restored settings.
        EXPECT_TRUE(raw->restore());
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.device, &after), 0);
    // Only the local and input flags are compared with the settings saved before raw mode.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(RawMode, TerminalCallsFailCleanlyOnSomethingElse) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // A pipe rejects terminal control calls, and both functions must report that as an error
    // rather than fail in another way.
    EXPECT_EQ(RawMode::enable(pipe_fds[0]).error(), std::errc::inappropriate_io_control_operation);
    EXPECT_EQ(terminal_size(pipe_fds[0]).error(), std::errc::inappropriate_io_control_operation);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);

    Pty pty;
    EXPECT_EQ(terminal_size(pty.device), (Size{80, 24}));
}

}  // namespace
}  // namespace termui
