// What the builder writes to the log, and what it never writes there.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../support/log_capture.hpp"
#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

// Separates a record's level and span prefix from its message, as in "DEBUG build{context=...}:
// kelvo_builder::builder: Building 2 stages". Any captured line without it is not one of the
// builder's records, and builder_lines drops it.
constexpr std::string_view kTarget = " kelvo_builder::builder: ";

// "LEVEL message" of the builder's own records, with the context as {ctx} and the duration
// as {n}.
std::vector<std::string> builder_lines(const std::vector<std::string>& lines,
                                       const test_support::BuildHarness& harness) {
    // The build's duration in milliseconds differs from run to run, so it is reduced to {n} before
    // lines are compared.
    static const std::regex duration("completed in [0-9]+ms");
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        if (const auto at = line.find(kTarget); at != std::string::npos) {
            // The level is everything before the first space, such as "DEBUG". The span part
            // between the level and kTarget, like "new{context=...}", is dropped here and checked
            // separately on the raw lines.
            const std::string level = line.substr(0, line.find(' '));
            const std::string message = line.substr(at + kTarget.size());
            // placeholders turns the context path into {ctx} and stamped image names into {s} and
            // {id}. It also checks each stamp against the harness's last build window, so the
            // harness passed in must be the one whose build produced these lines.
            result.push_back(std::regex_replace(harness.placeholders(level + " " + message),
                                                duration, "completed in {n}ms"));
        }
    }
    return result;
}

// A two-stage build that tags twice, pushes and logs in must log every milestone in order: one
// "Pushed image" per tag, the first tag as the committed name, and the later tags as applied.
TEST(BuildLog, RecordsEveryMilestoneAndNeverTheCredentials) {
    test_support::BuildHarness harness;
    harness.write("Dockerfile",
                  "FROM alpine AS builder\nFROM scratch\nCOPY --from=builder /a /a\n");
    // The commit's stdout "cafe01" becomes the image id that appears in the "Committed" and "Build
    // completed" records.
    harness.fake().answer("commit *", 0, "cafe01\n");
    test_support::LogCapture log;
    const auto record = harness.build([](ImageBuilder b) {
        // The password "s3cret" is checked against every captured line below, not only the
        // builder's records.
        return std::move(b).tag("a:1").tag("b:2").push(true).registry_auth(
            {.username = "bob", .password = "s3cret"});
    });
    ASSERT_TRUE(record.result) << record.result.error().message();
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(builder_lines(lines, harness),
              (std::vector<std::string>{
                  "DEBUG Created ImageBuilder for context: {ctx}",
                  "INFO Starting build in context: {ctx}",
                  "DEBUG Reading Dockerfile: {ctx}/Dockerfile",
                  "DEBUG Parsed Dockerfile with 2 stages",
                  "DEBUG Building 2 stages",
                  "DEBUG Created container fake-container-1 for stage builder (base: "
                  "docker.io/library/alpine:latest)",
                  "DEBUG Created container fake-container-2 for stage 1 (base: scratch)",
                  "INFO Committed final image: a:1 (cafe01)",
                  "DEBUG Applied tag: b:2",
                  "INFO Pushed image: a:1",
                  "INFO Pushed image: b:2",
                  "INFO Build completed in {n}ms: cafe01 with 2 tags",
              }));
    const std::string context = harness.context().string();
    // builder_lines strips the span, so the raw lines are searched to see that the context is
    // recorded as a span field on both the creation and the build.
    EXPECT_NE(std::ranges::find(lines, "DEBUG new{context=" + context +
                                           "}: kelvo_builder::builder: Created ImageBuilder for "
                                           "context: " +
                                           context),
              lines.end());
    EXPECT_NE(std::ranges::find(lines, "DEBUG build{context=" + context +
                                           "}: kelvo_builder::builder: Building 2 stages"),
              lines.end());
    // Scans the unfiltered lines, so a credential written by any target in the process would also
    // fail the test.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
}

TEST(BuildLog, RecordsTheSourceAndNestedBuilds) {
    test_support::BuildHarness harness;
    // The KImagefile's only stage is built from its own context ./deps, which makes the outer
    // build start a nested build.
    harness.write("KImagefile", "stages:\n  deps:\n    build: ./deps\n");
    harness.write("deps/Dockerfile", "FROM alpine\n");
    harness.fake().answer("commit *", 0, "cafe01\n");
    test_support::LogCapture log;
    const auto record = harness.build(
        [](ImageBuilder b) { return std::move(b).default_registry("mirror.example"); });
    ASSERT_TRUE(record.result) << record.result.error().message();

    const std::vector<std::string> lines = builder_lines(log.lines(), harness);
    // The context joined with "./deps" is not normalised, so the nested paths read "{ctx}/./deps".
    // The nested image name carries both a time stamp {s} and a build id {id}. The last entry is
    // the outer build's own parse, logged after the nested build has completed.
    const std::vector<std::string> expected = {
        "INFO Starting build in context: {ctx}",
        "DEBUG Found KImagefile in context: {ctx}/KImagefile",
        "INFO Building nested image for 'deps' from context: {ctx}/./deps",
        "DEBUG Created ImageBuilder for context: {ctx}/./deps",
        "INFO Starting build in context: {ctx}/./deps",
        "DEBUG Reading Dockerfile: {ctx}/./deps/Dockerfile",
        "DEBUG Parsed Dockerfile with 1 stages",
        "DEBUG Building 1 stages",
        "DEBUG Checking default registry for image: mirror.example/alpine:latest",
        "DEBUG Created container fake-container-1 for stage 0 (base: "
        "mirror.example/alpine:latest)",
        "INFO Committed final image: kelvo-build-dep-deps:{s}-{id} (cafe01)",
        "INFO Build completed in {n}ms: cafe01 with 1 tags",
        "INFO Nested build for 'deps' completed: cafe01",
        "DEBUG Parsed Dockerfile with 1 stages",
    };
    // At least one record more than expected is required, because the comparison skips the first
    // builder record; records after the expected ones are not compared.
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + expected.size()),
              expected);
}

}  // namespace
}  // namespace kelvo::builder
