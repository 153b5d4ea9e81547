/*
 * Checks that `TaskRunner::spawn` runs the task on a different thread and returns without joining
 * it; the task sends its thread id over a channel.
 */
#include <gtest/gtest.h>

#include <kelvo/platform/channel.hpp>
#include <kelvo/platform/task_runner.hpp>
#include <thread>

namespace kelvo::platform {
namespace {

TEST(TaskRunner, RunsTheTaskOnAnotherThreadWithoutBeingJoined) {
    auto [sender, receiver] = make_channel<std::thread::id>();
    TaskRunner runner;
    ASSERT_TRUE(runner.spawn([tx = sender] mutable { tx.send(std::this_thread::get_id()); }));
    { auto dropped = std::move(sender); }
    std::expected<std::thread::id, RecvError> received;
    // Polls until something other than Empty arrives. Any other error also ends the loop and then
    // fails the ASSERT.
    while (!(received = receiver.try_recv()) && received.error() == RecvError::Empty) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(received);
    EXPECT_NE(*received, std::this_thread::get_id());
}

}  // namespace
}  // namespace kelvo::platform
