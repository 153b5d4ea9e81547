// Containers made ahead for stages that have not started: each at most once, handed over
// once, never for a stage that has started, and nothing made after a stop.

#include "container_prefetch.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::builder {
namespace {

// Records what it was asked to make; holds each creation until let go.
class Creator {
  public:
    Result<std::string> create(const std::string& image) {
        std::unique_lock lock(mutex_);
        asked_.push_back(image);
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ >= asked_.size(); });
        if (image == "missing") {
            return std::unexpected(BuildError::Cancelled{});
        }
        return image + "-container-" + std::to_string(asked_.size());
    }
    void release() {
        const std::scoped_lock lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    // Waits until `count` creations have begun.
    void await(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return asked_.size() >= count; });
    }
    std::vector<std::string> asked() {
        const std::scoped_lock lock(mutex_);
        return asked_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> asked_;
    std::size_t released_ = 0;
};

TEST(ContainerPrefetch, MakesEachOnceInOrderAndHandsItOverOnce) {
    Creator creator;
    ContainerPrefetch prefetch([&](const std::string& image) { return creator.create(image); });
    prefetch.request(1, "base");
    prefetch.request(2, "base");
    prefetch.request(1, "base");
    creator.await(1);
    creator.release();
    creator.release();
    EXPECT_EQ(prefetch.take(1), "base-container-1");
    EXPECT_EQ(prefetch.take(2), "base-container-2");
    EXPECT_EQ(prefetch.take(2), std::nullopt);
    EXPECT_EQ(creator.asked(), (std::vector<std::string>{"base", "base"}));
}

TEST(ContainerPrefetch, AStageThatStartedFirstMakesItsOwn) {
    Creator creator;
    ContainerPrefetch prefetch([&](const std::string& image) { return creator.create(image); });
    prefetch.request(1, "one");
    prefetch.request(2, "two");
    creator.await(1);
    // Stage 2 starts while stage 1's container is being made: nothing is made for it.
    prefetch.started(2);
    prefetch.request(2, "two");
    creator.release();
    EXPECT_EQ(prefetch.take(1), "one-container-1");
    EXPECT_EQ(prefetch.take(2), std::nullopt);
    EXPECT_EQ(prefetch.take(3), std::nullopt);
    EXPECT_EQ(creator.asked(), std::vector<std::string>{"one"});
}

TEST(ContainerPrefetch, AFailedCreationLeavesTheStageToMakeItsOwn) {
    Creator creator;
    ContainerPrefetch prefetch([&](const std::string& image) { return creator.create(image); });
    prefetch.request(1, "missing");
    creator.release();
    EXPECT_EQ(prefetch.take(1), std::nullopt);
}

TEST(ContainerPrefetch, AStopWaitsForTheCreationUnderWayAndMakesNoMore) {
    Creator creator;
    ContainerPrefetch prefetch([&](const std::string& image) { return creator.create(image); });
    prefetch.request(1, "base");
    creator.await(1);
    std::thread stopping([&] { prefetch.stop(); });
    creator.release();
    stopping.join();
    prefetch.request(2, "base");
    EXPECT_EQ(prefetch.take(1), "base-container-1");
    EXPECT_EQ(prefetch.take(2), std::nullopt);
    EXPECT_EQ(creator.asked(), std::vector<std::string>{"base"});
}

}  // namespace
}  // namespace kelvo::builder
