// Builds under control: two at once keep to their own images, and a stopped build ends its
// command at once and leaves nothing behind.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

// buildah and the command it runs for `container`, as ps shows them.
bool processes_mention(const std::string& text) {
    // Lists every process's full command line and looks for text anywhere in it. The stop test's
    // marker appears only in its long RUN's command, so a match means that command is running.
    const Ran ps = run("ps", {"-eo", "args"});
    return ps.out.find(text) != std::string::npos;
}

// Both files name their first stage builder. Each writes its own text to /made and sleeps a
// second, so the two builds overlap.
TEST_F(RealBuild, TwoBuildsAtOnceWithTheSameStageNamesKeepTheirOwnFiles) {
    test_support::TempDir other_context;
    const auto dockerfile = [&](const std::string& content) {
        return fmt::format(
            "FROM {0} AS builder\nRUN echo {1} > /made && sleep 1\nFROM {0}\n"
            "COPY --from=builder /made /made\n",
            base(), content);
    };
    write("Dockerfile", dockerfile("first"));
    other_context.write("Dockerfile", dockerfile("second"));
    const std::string first = "localhost/kelvo-test-" + id() + ":first";
    const std::string second = "localhost/kelvo-test-" + id() + ":second";

    // Set only if ImageBuilder::create succeeds. If it stays empty, the assertion reports "not
    // created".
    std::optional<Result<BuildResult>> other;
    // The second build runs on its own thread and its events are not recorded. The first runs on
    // this thread through the fixture.
    std::thread concurrent([&] {
        auto created = ImageBuilder::create(other_context.path());
        if (created) {
            other = std::move(*created).tag(second).build();
        }
    });
    const BuildRecord record = build([&](ImageBuilder b) { return std::move(b).tag(first); });
    // Joined before any assertion, so other is not read while the thread may still be writing it.
    concurrent.join();
    ASSERT_TRUE(record.result) << record.result.error().message();
    ASSERT_TRUE(other && *other) << (other ? other->error().message() : "not created");
    EXPECT_EQ(MountedImage(first).read("/made"), "first\n");
    EXPECT_EQ(MountedImage(second).read("/made"), "second\n");
    expect_no_leftovers();
}

TEST_F(RealBuild, AStoppedBuildEndsItsCommandAndLeavesNothing) {
    // The marker is echoed by the long RUN, so it appears in that command line and ps can find it.
    const std::string marker = "kelvo-stop-" + id();
    write("Dockerfile",
          fmt::format("FROM {} AS first\nRUN true\nFROM first\nRUN sleep 30 && echo {}\n", base(),
                      marker));
    const std::string tag = "localhost/kelvo-test-" + id() + ":stopped";
    std::stop_source stop;
    // Polls every 100 ms for the marker for at most 60 seconds, then requests the stop either way.
    // A build that never reaches the long RUN is still stopped.
    std::thread stopper([&] {
        // Stop once the long RUN is running.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!processes_mention(marker) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const BuildRecord record =
        build([&](ImageBuilder b) { return std::move(b).tag(tag).stop_token(stop.get_token()); });
    stopper.join();
    ASSERT_FALSE(record.result);
    EXPECT_EQ(record.result.error().message(), "Build cancelled by user");
    // Less than the 30-second sleep, so the running command was ended rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    ASSERT_FALSE(record.events.empty());
    EXPECT_EQ(record.events.back(), BuildEvent(BuildFailed{"Build cancelled by user"}));
    // Once the build returns, no process still carries the marker.
    EXPECT_FALSE(processes_mention(marker));
    expect_no_leftovers();
    // No image named with the test's id remains, including the first stage's.
    EXPECT_EQ(images_named_with("kelvo-test-" + id()), std::vector<std::string>{});

    // Nothing of the stopped build is in the way of the next one.
    write("Dockerfile", fmt::format("FROM {} AS first\nRUN true\nFROM first\n", base()));
    // A rebuild under the same tag, with the long RUN removed, must succeed.
    const BuildRecord again = build([&](ImageBuilder b) { return std::move(b).tag(tag); });
    ASSERT_TRUE(again.result) << again.result.error().message();
    expect_no_leftovers();
}

}  // namespace
}  // namespace kelvo::builder::real_test
