#include "line_writer.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace kelvo::platform::log {
namespace {

// A pipe nobody reads until the test says so: the writer blocks on it like on a stuck disk.
class StuckPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        read_end = UniqueFd(fds[0]);
        write_end = UniqueFd(fds[1]);
    }

    std::string read_all() {
        std::string text;
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(read_end.get(), buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    UniqueFd read_end;
    UniqueFd write_end;
};

TEST_F(StuckPipe, DropsNewLinesWhenFullAndKeepsTheQueuedOnes) {
    constexpr std::size_t capacity = 8;
    auto writer = LineWriter::start(std::move(write_end), capacity);
    ASSERT_TRUE(writer) << writer.error();
    const std::string big(1 << 20, 'x');  // far beyond what the pipe holds
    ASSERT_TRUE((*writer)->try_push(big));
    // Once bytes arrive, the writer has taken the big line and is stuck writing it.
    pollfd readable{read_end.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 10'000), 1);

    std::vector<std::string> accepted;
    for (int i = 0; i < 100; ++i) {
        std::string line = "line " + std::to_string(i);
        if ((*writer)->try_push(line)) {
            accepted.push_back(line);
        }
    }
    ASSERT_EQ(accepted.size(), capacity);
    EXPECT_EQ(accepted.back(), "line 7") << "the first lines are kept, the later ones dropped";
    // The writer is stuck, so the bounded wait gives up; the thread finishes on its own.
    EXPECT_FALSE((*writer)->close(std::chrono::milliseconds(50)));
    EXPECT_FALSE((*writer)->try_push("after close"));
    writer->reset();

    std::string expected = big + "\n";
    for (const std::string& line : accepted) {
        expected += line + "\n";
    }
    EXPECT_EQ(read_all(), expected);
}

TEST_F(StuckPipe, CloseWaitsForQueuedLines) {
    auto writer = LineWriter::start(std::move(write_end), 1000);
    ASSERT_TRUE(writer) << writer.error();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE((*writer)->try_push("line " + std::to_string(i)));
    }
    EXPECT_TRUE((*writer)->close(std::chrono::seconds(10)));
    writer->reset();
    EXPECT_EQ(read_all(), "line 0\nline 1\nline 2\n");
}

}  // namespace
}  // namespace kelvo::platform::log
