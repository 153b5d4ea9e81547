/*
 * Checks that send_event passes build events through a channel in the order they were sent, and
 * that a send never fails. This holds after the receiving end has been destroyed, and also when
 * the OptionalEventSender holds no sender at all.
 */
#include "kelvo/builder/events.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo::builder {
namespace {

// Pulls events with try_recv until it returns nothing. The vector holds, in arrival order, only
// what was already queued; it never waits for later events.
std::vector<BuildEvent> drain(EventReceiver& receiver) {
    std::vector<BuildEvent> events;
    while (auto event = receiver.try_recv()) {
        events.push_back(std::move(*event));
    }
    return events;
}

TEST(SendEvent, DeliversInOrderAndNeverFails) {
    auto [sender, receiver] = platform::make_channel<BuildEvent>();
    OptionalEventSender events(std::move(sender));
    send_event(events, StageStarted{.index = 0, .name = "build", .base_image = "alpine"});
    send_event(events, Output{.line = "hello", .is_stderr = true});
    EXPECT_EQ(
        drain(receiver),
        (std::vector<BuildEvent>{StageStarted{.index = 0, .name = "build", .base_image = "alpine"},
                                 Output{.line = "hello", .is_stderr = true}}));

    // A display that went away must not disturb the build.
    { EventReceiver gone = std::move(receiver); }
    // The receiver was destroyed in the block above, so this send has nowhere to go. It must still
    // return normally, which the test shows just by reaching its end.
    send_event(events, StageComplete{.index = 0});

    // A default-constructed OptionalEventSender has no channel, and sending through it must also
    // return quietly.
    OptionalEventSender nobody;
    send_event(nobody, BuildComplete{.image_id = "sha256:1"});
}

}  // namespace
}  // namespace kelvo::builder
