#include "termui/event_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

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

}  // namespace
}  // namespace termui
