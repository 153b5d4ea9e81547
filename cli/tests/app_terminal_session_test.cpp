// Taking the terminal over and giving it back, on a pseudo-terminal: the exact sequences, the
// settings, the restore on the way out of a dying process, and the signals that ask the
// program to end, which let it give the terminal back the ordinary way first.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "emergency_restore.hpp"
#include "leave_signals.hpp"
#include "terminal_session.hpp"

namespace kelvo::cli {
namespace {

constexpr std::string_view enter_sequences =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h\x1b[?2004h";
constexpr std::string_view leave_sequences =
    "\x1b[?1049l\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l";

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalSessionOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr), 0);
        ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
        original_ = settings();
    }

    void TearDown() override {
        ::close(controller_);
        ::close(terminal_);
    }

    termios settings() const {
        termios now{};
        EXPECT_EQ(::tcgetattr(terminal_, &now), 0);
        return now;
    }

    // What the program wrote to the terminal since the last call, waiting briefly for it.
    std::string written() const {
        std::string bytes;
        pollfd ready{.fd = controller_, .events = POLLIN, .revents = 0};
        while (::poll(&ready, 1, 200) > 0) {
            char chunk[256];
            const ssize_t got = ::read(controller_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    int controller_ = -1;
    int terminal_ = -1;
    termios original_{};
};

TEST_F(TerminalSessionOnPty, TakesOverAndGivesBackExactlyOnce) {
    auto session = TerminalSession::take_over(terminal_, terminal_);
    ASSERT_TRUE(session);
    EXPECT_EQ(written(), enter_sequences);
    const termios raw = settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

    ASSERT_TRUE(session->restore());
    EXPECT_EQ(written(), leave_sequences);
    EXPECT_TRUE(same_settings(settings(), original_));

    ASSERT_TRUE(session->restore());
    EXPECT_EQ(written(), "");
}

TEST_F(TerminalSessionOnPty, NotATerminalFailsBeforeWritingAnything) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const auto session = TerminalSession::take_over(pipe_fds[0], terminal_);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);

    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), (ShellError{"cannot switch the terminal to raw mode",
                                           {"Inappropriate ioctl for device (os error 25)"}}));
    EXPECT_EQ(written(), "");
}

// The dying child shares the pseudo-terminal, so what it left behind can be read here. Its
// standard error goes there too, to show that the report comes after the restore.
TEST_F(TerminalSessionOnPty, UncaughtExceptionOnAnyThreadRestoresBeforeTheReport) {
    EXPECT_DEATH(
        {
            ::dup2(terminal_, STDERR_FILENO);
            install_emergency_restore();
            auto session = TerminalSession::take_over(terminal_, terminal_);
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        "");
    const std::string expected_start =
        std::string(enter_sequences) + std::string(leave_sequences) + "\x1b[?25h" +
        "terminate called after throwing an instance of 'std::runtime_error'";
    const std::string left = written();
    EXPECT_EQ(left.substr(0, expected_start.size()), expected_start) << left;
    EXPECT_NE(left.find("boom"), std::string::npos);
    EXPECT_TRUE(same_settings(settings(), original_));
}

TEST_F(TerminalSessionOnPty, TerminationSignalRestoresAndKeepsItsDefaultAction) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                install_emergency_restore();
                auto session = TerminalSession::take_over(terminal_, terminal_);
                ::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(written(),
                  std::string(enter_sequences) + std::string(leave_sequences) + "\x1b[?25h");
        EXPECT_TRUE(same_settings(settings(), original_));
    }
}

// The program acts on the first request itself and ends by that signal after an ordinary
// restore; a second request, or none acted on within the grace, ends it at once.
TEST_F(TerminalSessionOnPty, SignalsAskingToEndAreActedOnOnceThenEndAtOnce) {
    using namespace std::chrono_literals;
    const std::string emergency =
        std::string(enter_sequences) + std::string(leave_sequences) + "\x1b[?25h";
    const struct {
        const char* name;
        int signal;
        void (*after_first)(TerminalSession&, int signal);
        std::string written;
    } cases[] = {
        {"acted on", SIGTERM,
         [](TerminalSession& session, int signal) {
             if (requested_leave_signal() != signal || !session.restore()) {
                 std::_Exit(1);
             }
             end_by_requested_signal();
         },
         std::string(enter_sequences) + std::string(leave_sequences)},
        {"asked twice", SIGHUP, [](TerminalSession&, int signal) { ::raise(signal); }, emergency},
        {"not acted on", SIGINT, [](TerminalSession&, int) { ::sleep(10); }, emergency},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                install_emergency_restore();
                install_leave_signals(1s);
                auto session = TerminalSession::take_over(terminal_, terminal_);
                ::raise(c.signal);
                c.after_first(*session, c.signal);
                std::_Exit(2);
            },
            ::testing::KilledBySignal(c.signal), "");
        EXPECT_EQ(written(), c.written);
        EXPECT_TRUE(same_settings(settings(), original_));
    }
}

TEST(LeaveSignals, OneTheProgramWasStartedToIgnoreStaysIgnored) {
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            install_emergency_restore();
            install_leave_signals(std::chrono::seconds(1));
            ::raise(SIGHUP);
            std::_Exit(requested_leave_signal() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelvo::cli
