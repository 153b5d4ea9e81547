// Stages that do not depend on each other run at the same time: the image is the one a strict
// one-after-the-other build makes, and a failing stage stops the others.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "real_buildah.hpp"

namespace kelvo::builder::real_test {
namespace {

// Each side stage sleeps a second before writing its file, so that with two jobs the two runs
// overlap long enough for the event order to show it; the last stage joins them in a fixed order.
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

    // The same Dockerfile is built twice, with two jobs and then with one, and the two images are
    // compared.
    const BuildRecord parallel =
        build([&](ImageBuilder b) { return std::move(b).tag(together).jobs(2); });
    ASSERT_TRUE(parallel.result) << parallel.result.error().message();
    const BuildRecord strict =
        build([&](ImageBuilder b) { return std::move(b).tag(in_order).jobs(1); });
    ASSERT_TRUE(strict.result) << strict.result.error().message();

    // The last stage always cats /left before /right, so both builds must give the same text
    // whichever side stage finished first.
    EXPECT_EQ(MountedImage(together).read("/both"), "left\nright\n");
    EXPECT_EQ(MountedImage(in_order).read("/both"), "left\nright\n");
    // Together, the second stage starts before the first is done.
    const auto position = [](const BuildRecord& record, const BuildEvent& event) {
        // An event the record lacks counts as events.size(), after every event it holds, so a
        // missing StageStarted fails the comparison below.
        return std::ranges::find(record.events, event) - record.events.begin();
    };
    // With two jobs, stage 1 must start before stage 0 reports completion; with one job, it must
    // start after.
    EXPECT_LT(position(parallel, StageStarted{.index = 1, .name = "right", .base_image = base()}),
              position(parallel, StageComplete{.index = 0}));
    EXPECT_GT(position(strict, StageStarted{.index = 1, .name = "right", .base_image = base()}),
              position(strict, StageComplete{.index = 0}));
    expect_no_leftovers();
}

// With more than one job, later stages' containers are made while earlier stages run, a
// container kept for COPY --from goes once its readers are done, and settings reach a run as
// its options: the image is the one of a build that does one thing at a time.
TEST_F(RealBuild, ChainedStagesMadeAheadGiveTheSameImage) {
    // The single quotes keep $dollar literal, while WORKDIR $WHERE expands to /out; each `RUN id
    // -u` runs as nobody, once in deps and once in the last stage.
    write("Dockerfile", fmt::format("FROM {0} AS deps\n"
                                    "ENV GREETING='a $dollar' WHERE=/out\n"
                                    "WORKDIR $WHERE\n"
                                    "RUN echo \"$GREETING\" > greeting.txt && pwd > where.txt\n"
                                    "USER nobody\n"
                                    "RUN id -u\n"
                                    "FROM {0} AS compile\n"
                                    "WORKDIR /src\n"
                                    "COPY --from=deps /out/ ./\n"
                                    "RUN cat greeting.txt where.txt > built.txt\n"
                                    "FROM {0}\n"
                                    "WORKDIR /app\n"
                                    "COPY --from=compile /src/built.txt .\n"
                                    "USER nobody\n"
                                    "RUN id -u\n"
                                    "CMD [\"cat\", \"built.txt\"]\n",
                                    base()));
    const std::string ahead = "localhost/kelvo-test-" + id() + ":ahead";
    const std::string in_order = "localhost/kelvo-test-" + id() + ":in-order";
    const BuildRecord parallel =
        build([&](ImageBuilder b) { return std::move(b).tag(ahead).jobs(2); });
    ASSERT_TRUE(parallel.result) << parallel.result.error().message();
    const BuildRecord strict =
        build([&](ImageBuilder b) { return std::move(b).tag(in_order).jobs(1); });
    ASSERT_TRUE(strict.result) << strict.result.error().message();

    // Both builds must print the nobody uid from both `RUN id -u` steps, so a USER setting lost on
    // the way to a run would change the count.
    for (const BuildRecord* record : {&parallel, &strict}) {
        const auto uid_lines =
            std::ranges::count(record->events, BuildEvent(Output{.line = "65534"}));
        EXPECT_EQ(uid_lines, 2);
    }
    for (const std::string& image : {ahead, in_order}) {
        // The literal $dollar and the /out printed by pwd both went through two COPY --from hops
        // to reach /app.
        EXPECT_EQ(MountedImage(image).read("/app/built.txt"), "a $dollar\n/out\n") << image;
        const nlohmann::json config = inspect_image(image)["OCIv1"]["config"];
        EXPECT_EQ(config["WorkingDir"], "/app") << image;
        EXPECT_EQ(config["User"], "nobody") << image;
        EXPECT_EQ(config["Cmd"], nlohmann::json::array({"cat", "built.txt"})) << image;
    }
    // Beyond the three fields checked above, the whole image configurations must be equal.
    EXPECT_EQ(inspect_image(ahead)["OCIv1"]["config"], inspect_image(in_order)["OCIv1"]["config"]);
    expect_no_leftovers();
}

TEST_F(RealBuild, AFailingStageStopsTheOthersAndLeavesNothing) {
    // The slow stage would sleep for 30 seconds if left alone, while the failing stage exits with
    // 3 straight away.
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
    // The error carries the failing RUN's own exit code, 3.
    EXPECT_EQ(failure->exit_code, 3);
    // Finishing well under the slow stage's 30 seconds shows that it was stopped rather than
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    expect_no_leftovers();
    // The base image is named kelvo-test-base-<id>, which does not hold "kelvo-test-<id>", so this
    // looks only for the tagged image, which the failed build must not have committed.
    EXPECT_EQ(images_named_with("kelvo-test-" + id()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvo::builder::real_test
