// Stages that do not depend on each other run at the same time: the image is the one a strict
// one-after-the-other build makes, and a failing stage stops the others.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

std::string independent_stages(const std::string& base) {
    return fmt::format(
        "FROM {0} AS left\nRUN sleep 1 && echo left > /left\n"
        "FROM {0} AS right\nRUN sleep 1 && echo right > /right\n"
        "FROM {0}\nCOPY --from=left /left /left\nCOPY --from=right /right /right\n"
        "RUN cat /left /right > /both\n",
        base);
}

TEST_F(RealBuild, IndependentStagesRunTogetherAndMakeTheSameImage) {
    write("Dockerfile", independent_stages(base()));
    const std::string together = "localhost/kelvo-test-" + id() + ":together";
    const std::string in_order = "localhost/kelvo-test-" + id() + ":in-order";

    const BuildRecord parallel =
        build([&](ImageBuilder b) { return std::move(b).tag(together).jobs(2); });
    ASSERT_TRUE(parallel.result) << parallel.result.error().message();
    const BuildRecord strict =
        build([&](ImageBuilder b) { return std::move(b).tag(in_order).jobs(1); });
    ASSERT_TRUE(strict.result) << strict.result.error().message();

    EXPECT_EQ(MountedImage(together).read("/both"), "left\nright\n");
    EXPECT_EQ(MountedImage(in_order).read("/both"), "left\nright\n");
    // Together, the second stage starts before the first is done.
    const auto position = [](const BuildRecord& record, const BuildEvent& event) {
        return std::ranges::find(record.events, event) - record.events.begin();
    };
    EXPECT_LT(position(parallel, StageStarted{.index = 1, .name = "right", .base_image = base()}),
              position(parallel, StageComplete{.index = 0}));
    EXPECT_GT(position(strict, StageStarted{.index = 1, .name = "right", .base_image = base()}),
              position(strict, StageComplete{.index = 0}));
    expect_no_leftovers();
}

TEST_F(RealBuild, AFailingStageStopsTheOthersAndLeavesNothing) {
    write("Dockerfile",
          fmt::format("FROM {0} AS slow\nRUN sleep 30\n"
                      "FROM {0} AS failing\nRUN echo broken && exit 3\n"
                      "FROM {0}\nCOPY --from=slow /etc /slow\nCOPY --from=failing /etc /failing\n",
                      base()));
    const auto started = std::chrono::steady_clock::now();
    const BuildRecord record = build([&](ImageBuilder b) {
        return std::move(b).tag("localhost/kelvo-test-" + id() + ":failing").jobs(2);
    });
    ASSERT_FALSE(record.result);
    const auto* failure = record.result.error().get_if<BuildError::BuildahExecution>();
    ASSERT_NE(failure, nullptr) << record.result.error().message();
    EXPECT_EQ(failure->exit_code, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    expect_no_leftovers();
    EXPECT_EQ(images_named_with("kelvo-test-" + id()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvo::builder::real_test
