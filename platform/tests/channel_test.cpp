/*
 * Tests the channel from make_channel. A receiver sees Empty while any sender lives, and
 * Disconnected only after every sender is gone and the queue is drained. Dropping the receiver
 * frees queued values and makes send fail. Concurrent producers each keep their own order.
 */
#include <gtest/gtest.h>

#include <deque>
#include <kelvo/platform/channel.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace kelvo::platform {
namespace {

TEST(Channel, DisconnectsOnlyWhenEverySenderIsGoneAndTheQueueIsDrained) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Empty));
    {
        Sender<int> copy = sender;
        EXPECT_TRUE(copy.send(1));
    }
    EXPECT_EQ(receiver.try_recv(), 1);
    EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Empty))
        << "the original sender still lives";
    EXPECT_TRUE(sender.send(2));
    { Sender<int> last = std::move(sender); }
    EXPECT_EQ(receiver.try_recv(), 2) << "queued values outlive the senders";
    EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Disconnected));
}

TEST(Channel, TakesEverythingQueuedInOrderThenTellsEmptyFromDisconnected) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_EQ(receiver.try_recv_all().error(), RecvError::Empty);
    for (int value : {1, 2, 3}) {
        EXPECT_TRUE(sender.send(value));
    }
    EXPECT_EQ(receiver.try_recv_all(), (std::deque<int>{1, 2, 3}));
    // try_recv_all takes the whole queue at once, so the next call finds it empty.
    EXPECT_EQ(receiver.try_recv_all().error(), RecvError::Empty);
    EXPECT_TRUE(sender.send(4));
    { Sender<int> last = std::move(sender); }
    EXPECT_EQ(receiver.try_recv_all(), std::deque<int>{4}) << "queued values outlive the senders";
    EXPECT_EQ(receiver.try_recv_all().error(), RecvError::Disconnected);
}

TEST(Channel, SendFailsOnceTheReceiverIsDroppedAndQueuedValuesAreFreed) {
    auto [sender, receiver] = make_channel<std::shared_ptr<int>>();
    auto value = std::make_shared<int>(7);
    EXPECT_TRUE(sender.send(value));
    { auto dropped = std::move(receiver); }
    // A use count of 1 shows that the queued copy was destroyed along with the receiver.
    EXPECT_EQ(value.use_count(), 1);
    EXPECT_FALSE(sender.send(value));
    // A failed send does not keep the value either.
    EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, DeliversEveryValueFromManyProducersInEachProducersOrder) {
    constexpr int producers = 4;
    constexpr int per_producer = 20000;
    auto [sender, receiver] = make_channel<std::pair<int, int>>();
    std::vector<std::jthread> threads;
    for (int p = 0; p < producers; ++p) {
        // Each thread owns its own Sender copy, so the channel disconnects only once all of them
        // finish.
        threads.emplace_back([p, tx = sender] mutable {
            for (int i = 0; i < per_producer; ++i) {
                tx.send({p, i});
            }
        });
    }
    { auto dropped = std::move(sender); }
    std::vector<int> next(producers, 0);
    for (;;) {
        auto received = receiver.try_recv();
        if (!received) {
            if (received.error() == RecvError::Disconnected) {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        const auto [p, i] = *received;
        // next[p] is the index expected next from producer p, so any reordering within one
        // producer fails here.
        ASSERT_EQ(i, next[p]) << "producer " << p;
        ++next[p];
    }
    for (int p = 0; p < producers; ++p) {
        // Each count reaching per_producer shows that no value was lost.
        EXPECT_EQ(next[p], per_producer);
    }
}

}  // namespace
}  // namespace kelvo::platform
