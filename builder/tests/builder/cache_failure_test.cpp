// A cache that fails never fails the build: it warns, and the step runs as without the cache;
// a base that is not there yet is keyed once pulled.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

using test_support::Argv;
using test_support::BuildHarness;

// Turns the cache on; each case here needs it so that the cache's failures can occur.
ImageBuilder with_cache(ImageBuilder builder) {
    return std::move(builder).cache(true);
}

// Exact match of an event line as produced by describe.
bool has_event(const std::vector<std::string>& events, const std::string& event) {
    return std::ranges::find(events, event) != events.end();
}

TEST(CacheFailure, AnUnreadableCacheWarnsAndTheBuildRunsEveryStep) {
    BuildHarness harness;
    harness.write("Dockerfile", "FROM alpine\nRUN make\n");
    // Listing the images fails with exit code 125 and this stderr, so the cache cannot be read at
    // all.
    harness.fake().answer("images --json --no-trunc", 125, "", "storage is locked\n");
    const auto record = harness.build(with_cache);
    ASSERT_TRUE(record.result) << record.result.error().message();
    EXPECT_TRUE(has_event(record.events,
                          "Output err: [Warning] cache: reading the cache failed, the build goes "
                          "on without it: Cache error: buildah cannot list its images: storage "
                          "is locked"));
    // The step completes without " cached", so it ran, and the single commit shows no step was
    // stored or taken from the cache.
    EXPECT_TRUE(has_event(record.events, "InstructionComplete 0 0"));
    EXPECT_EQ(std::ranges::count_if(record.calls,
                                    [](const Argv& call) { return call.at(0) == "commit"; }),
              1);
}

TEST(CacheFailure, AStepThatCannotBeStoredWarnsAndTheBuildGoesOnInItsContainer) {
    BuildHarness harness;
    harness.write("Dockerfile", "FROM alpine\nRUN make\nCOPY a /a\n");
    harness.write("a", "a\n");
    harness.fake().answer("images --json --no-trunc", 0, "[]");
    harness.fake().answer("inspect --type image *", 0,
                          R"({"FromImageID": "base1", "OCIv1": {"config": {}}})");
    // Committing the first container is how a step is stored, so this makes storing the RUN step
    // fail with "disk full".
    harness.fake().answer("commit fake-container-1", 1, "", "disk full\n");
    const auto record = harness.build(with_cache);
    ASSERT_TRUE(record.result) << record.result.error().message();
    EXPECT_TRUE(has_event(record.events,
                          "Output err: [Warning] cache: storing a step failed, the build goes on "
                          "without it: Buildah execution failed: buildah commit fake-container-1 "
                          "(exit code 1): disk full"));
    EXPECT_TRUE(has_event(record.events, "InstructionComplete 0 1"));
    // The COPY ran in the first container, whose final image goes into the cache.
    EXPECT_TRUE(std::ranges::any_of(record.calls, [](const Argv& call) {
        return call.at(0) == "copy" && std::ranges::find(call, "fake-container-1") != call.end();
    }));
    // The last call may be the removal of a container, in which case the tag that stores the final
    // image is the call just before it.
    const Argv& stored = record.calls.back().at(0) == "rm"
                             ? record.calls.at(record.calls.size() - 2)
                             : record.calls.back();
    EXPECT_EQ(stored.at(0), "tag");
    EXPECT_TRUE(stored.at(2).starts_with("localhost/kelvo-cache:")) << stored.at(2);
}

TEST(CacheFailure, ImagesRemovedSinceTheBuildReadTheCacheLeaveItsStepsToRun) {
    BuildHarness harness;
    harness.write("Dockerfile", "FROM alpine\nRUN make\nCOPY a /a\n");
    harness.write("a", "a\n");
    harness.fake().answer("inspect --type image *", 0,
                          R"({"FromImageID": "base1", "OCIv1": {"config": {}}})");
    harness.fake().answer("images --json --no-trunc", 0, "[]");
    const auto first = harness.build(with_cache);
    ASSERT_TRUE(first.result) << first.result.error().message();
    // What the first build stored: the step before the COPY and the whole stage.
    nlohmann::json listing = nlohmann::json::array();
    for (const Argv& call : first.calls) {
        // Each cache tag of the first build gives one listing entry: the image id is argument 1
        // and the cache name argument 2. A created time of 0 is given to both entries.
        if (call.at(0) == "tag" && call.at(2).starts_with("localhost/kelvo-cache:")) {
            listing.push_back({{"id", call.at(1)}, {"names", {call.at(2)}}, {"created", 0}});
        }
    }
    ASSERT_EQ(listing.size(), 2u);

    BuildHarness second;
    second.write("Dockerfile", "FROM alpine\nRUN make\nCOPY a /a\n");
    second.write("a", "a\n");
    second.fake().answer("inspect --type image *", 0,
                         R"({"FromImageID": "base1", "OCIv1": {"config": {}}})");
    second.fake().answer("images --json --no-trunc", 0, listing.dump());
    // The listing keeps the order of the first build's tags, so entry 1 is the whole stage and
    // entry 0 the step before the COPY. Tagging either one now fails with "image not known", as if
    // each had been removed after the cache was read.
    second.fake().answer("tag " + listing[1]["id"].get<std::string>() + " kelvo-build:*", 125, "",
                         "image not known\n");
    second.fake().answer("tag " + listing[0]["id"].get<std::string>() + " *", 125, "",
                         "image not known\n");
    const auto record = second.build(with_cache);
    ASSERT_TRUE(record.result) << record.result.error().message();
    // Both failed reuses warn with their own text, and then both steps run.
    for (const char* what : {"taking a stage from the cache", "starting from a stored step"}) {
        EXPECT_TRUE(std::ranges::any_of(record.events, [&](const std::string& event) {
            return event.starts_with(std::string("Output err: [Warning] cache: ") + what);
        })) << what;
    }
    EXPECT_TRUE(has_event(record.events, "InstructionComplete 0 0"));
    EXPECT_TRUE(has_event(record.events, "InstructionComplete 0 1"));
}

TEST(CacheFailure, ABaseNotInStorageYetIsKeyedOnceTheBuildHasPulledIt) {
    BuildHarness harness;
    harness.write("Dockerfile", "FROM alpine\nRUN make\n");
    harness.fake().answer("images --json --no-trunc", 0, "[]");
    // Inspecting the base as an image fails, as before it is pulled; once the container exists,
    // inspecting the container gives its FromImageID, which keys the step.
    harness.fake().answer("inspect --type image *", 125, "", "image not known\n");
    harness.fake().answer("inspect --type container *", 0,
                          R"({"FromImageID": "pulled", "OCIv1": {"config": {}}})");
    const auto record = harness.build(with_cache);
    ASSERT_TRUE(record.result) << record.result.error().message();
    // A cache tag among the calls shows that the step was still stored with that base.
    EXPECT_TRUE(std::ranges::any_of(record.calls, [](const Argv& call) {
        return call.at(0) == "tag" && call.at(2).starts_with("localhost/kelvo-cache:");
    }));
}

}  // namespace
}  // namespace kelvo::builder
