#include "termui/event_reader.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>

#include "event_print.hpp"

namespace termui {
namespace {

using namespace std::chrono_literals;

// An EventReader on the read end of a pipe the test writes into.
class EventReaderTest : public testing::Test {
  protected:
    ~EventReaderTest() override {
        ::close(fds_[0]);
        close_input();
    }

    void type(std::string_view bytes) {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_input() {
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
        }
    }

    // The event of a poll that must not fail.
    std::optional<Event> poll(std::chrono::milliseconds timeout) {
        auto polled = reader.poll_event(timeout);
        EXPECT_TRUE(polled) << polled.error().message();
        return polled.value_or(std::nullopt);
    }

    static std::array<int, 2> open_pipe() {
        std::array<int, 2> fds{-1, -1};
        EXPECT_EQ(::pipe(fds.data()), 0);
        return fds;
    }

    std::array<int, 2> fds_ = open_pipe();
    EventReader reader{fds_[0]};
};

TEST_F(EventReaderTest, ReturnsEventsAlreadyReadBeforeWaiting) {
    type("a\x1b[A");
    EXPECT_EQ(poll(0ms), Event{KeyEvent::character('a')});
    EXPECT_EQ(poll(0ms), Event{KeyEvent::key(KeyCode::Up)});
    EXPECT_EQ(poll(10ms), std::nullopt);
}

TEST_F(EventReaderTest, LoneEscapeComesOutWithinOneCall) {
    type("\x1b");
    EXPECT_EQ(poll(10s), Event{KeyEvent::key(KeyCode::Esc)});
}

TEST_F(EventReaderTest, EndOfInputIsAnError) {
    close_input();
    EXPECT_EQ(reader.poll_event(10s).error(), input_closed_error());
    EXPECT_EQ(input_closed_error().message(), "terminal input closed");
}

TEST(EventReader, ClosedDescriptorIsAnError) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EventReader reader(fds[0]);
    EXPECT_EQ(reader.poll_event(0ms).error(), std::errc::bad_file_descriptor);
}

// The loop waits long while idle and counts on a resize signal to cut the wait short. The
// signal is sent until the wait ends: one sent before the wait began would not end it.
TEST_F(EventReaderTest, ACaughtSignalEndsTheWaitWithoutAnEvent) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t waiting = ::pthread_self();
    std::atomic<bool> waited{false};
    std::thread signaller([&] {
        while (!waited) {
            ::pthread_kill(waiting, SIGUSR1);
            std::this_thread::sleep_for(10ms);
        }
    });
    EXPECT_EQ(poll(24h), std::nullopt);
    waited = true;
    signaller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace termui
