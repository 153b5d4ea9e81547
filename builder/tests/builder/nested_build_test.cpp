// Build directives of a KImagefile: base images built first from other contexts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

using test_support::Argv;
using test_support::BuildHarness;

// The fake buildah names containers fake-container-1, -2 and -3 in the order they are created. The
// nested build uses the first, the outer deps stage the second, and app the third.
TEST(NestedBuild, AStageDirectiveBuildsItsDirectoryFirstAndReportsNoEvents) {
    BuildHarness harness;
    harness.write("KImagefile", "stages:\n  deps:\n    build: ./deps\n  app:\n    base: deps\n");
    harness.write("deps/Dockerfile", "FROM alpine\nRUN make\n");
    // The default registry reaches the nested build as well, so its FROM alpine becomes
    // mirror.example/alpine:latest.
    const auto record = harness.build(
        [](ImageBuilder b) { return std::move(b).default_registry("mirror.example"); });
    ASSERT_TRUE(record.result) << record.result.error().message();
    EXPECT_EQ(record.calls,
              (std::vector<Argv>{
                  // Asked once for the outer and the nested build.
                  {"--version"},
                  {"from", "mirror.example/alpine:latest"},
                  {"inspect", "--type", "container", "fake-container-1"},
                  {"run", "--add-history", "fake-container-1", "--", "/bin/sh", "-c", "make"},
                  {"commit", "--rm", "fake-container-1", "kelvo-build-dep-deps:{s}-{id}"},
                  {"from", "localhost/kelvo-build-dep-deps:{s}-{id}"},
                  {"inspect", "--type", "container", "fake-container-2"},
                  {"commit", "fake-container-2", "kelvo-build-stage-deps:{id}"},
                  {"rm", "fake-container-2"},
                  {"from", "kelvo-build-stage-deps:{id}"},
                  {"inspect", "--type", "container", "fake-container-3"},
                  {"commit", "--rm", "fake-container-3", "kelvo-build:{s}"},
                  {"rmi", "kelvo-build-stage-deps:{id}"}}));
    // Only the outer build's own stages.
    ASSERT_EQ(record.events.size(), 6u);
    EXPECT_EQ(record.events[0], "BuildPlanned deps=0 app=0");
    // The deps stage starts from the nested build's image, which is read from localhost.
    EXPECT_TRUE(record.events[1].starts_with("StageStarted 0 deps localhost/kelvo-build-dep-deps:"))
        << record.events[1];
}

// directive is the text placed under "build:". nested_base is the image that the nested build's
// first "from" call must name.
struct DirectiveCase {
    std::string directive;
    std::string nested_base;
};

class NestedBuildFile : public testing::TestWithParam<DirectiveCase> {};

TEST_P(NestedBuildFile, IsChosenByItsName) {
    BuildHarness harness;
    // app.yaml is handed over as the KImagefile, and its build directive varies from case to case.
    harness.write("app.yaml", "build:\n" + GetParam().directive);
    harness.write("Dockerfile", "FROM parent-base\n");
    harness.write("sub/build.yaml", "base: yaml-base\n");
    harness.write("sub/Dockerfile.dev", "FROM dev-base\n");
    harness.write("sub/KImagefile.prod", "base: prod-base\n");
    harness.write("sub/Dockerfile", "FROM plain-base\n");
    const auto record = harness.build(
        [&](ImageBuilder b) { return std::move(b).kimagefile(harness.context() / "app.yaml"); });
    ASSERT_TRUE(record.result) << record.result.error().message();
    ASSERT_GE(record.calls.size(), 2u);
    // calls[0] is the --version query, so calls[1] is the nested build's first "from". With no
    // default registry set, the base is expanded under docker.io/library/.
    EXPECT_EQ(record.calls[1], (Argv{"from", "docker.io/library/" + GetParam().nested_base}));
}

// context and file select build.yaml, read as a KImagefile. workdir and file select the named
// Dockerfile or KImagefile. workdir alone selects sub/Dockerfile.
INSTANTIATE_TEST_SUITE_P(
    Files, NestedBuildFile,
    testing::Values(DirectiveCase{"  context: sub\n  file: build.yaml\n", "yaml-base:latest"},
                    DirectiveCase{"  workdir: sub\n  file: Dockerfile.dev\n", "dev-base:latest"},
                    DirectiveCase{"  workdir: sub\n  file: KImagefile.prod\n", "prod-base:latest"},
                    DirectiveCase{"  workdir: sub\n", "plain-base:latest"},
                    // Without a directory the parent context itself is built.
                    DirectiveCase{"  args:\n    A: '1'\n", "parent-base:latest"}));

TEST(NestedBuild, AMissingDirectoryFailsBeforeAnythingRuns) {
    BuildHarness harness;
    harness.write("KImagefile", "stages:\n  deps:\n    build: ./nope\n");
    const auto record = harness.build();
    ASSERT_FALSE(record.result);
    EXPECT_EQ(harness.placeholders(record.result.error().message()),
              "Failed to read build context at '{ctx}/./nope': build context directory not found "
              "for build directive in 'deps'");
    // The failure comes before any container call, so only the version query was made.
    EXPECT_EQ(record.calls, (std::vector<Argv>{{"--version"}}));
}

TEST(NestedBuild, AFailingNestedBuildFailsTheOuterOneWithItsError) {
    BuildHarness harness;
    // A top-level build directive, with no stages, builds sub before anything else.
    harness.write("KImagefile", "build: sub\n");
    harness.write("sub/Dockerfile", "FROM scratch\nRUN false\n");
    // The fake makes the RUN of "false" exit with code 1 and print "boom" on stderr. That stderr
    // text reappears at the end of the error message.
    harness.fake().answer("run * false", 1, "", "boom\n");
    const auto record = harness.build();
    ASSERT_FALSE(record.result);
    EXPECT_EQ(record.result.error().message(),
              "Buildah execution failed: buildah run --add-history fake-container-1 -- /bin/sh -c "
              "false (exit code 1): boom\n");
    // After the failure, the nested build's container is still removed.
    EXPECT_EQ(record.calls.back(), (Argv{"rm", "fake-container-1"}));
    // Only the outer build reports, and only how it ended.
    EXPECT_EQ(record.events,
              std::vector<std::string>{"BuildFailed " + record.result.error().message()});
}

// A KImagefile from anywhere must not build from the host's files: a directive's context
// and file stay inside the context of the build that names them, links resolved.
TEST(NestedBuild, ADirectiveLeadingOutOfItsContextIsRefused) {
    struct EscapeCase {
        const char* directive;
        const char* message;
    };
    // The cases are a parent directory, the root, a file reached through "..", and a link. Each is
    // refused and named as the path joined before resolution.
    const EscapeCase cases[] = {
        {"build: ..\n", "Path escape attempt: '{ctx}/sub/..' lies outside '{ctx}/sub'"},
        {"build: /\n", "Path escape attempt: '/' lies outside '{ctx}/sub'"},
        {"build: {context: ., file: ../Dockerfile}\n",
         "Path escape attempt: '{ctx}/sub/./../Dockerfile' lies outside '{ctx}/sub'"},
        {"build: link\n", "Path escape attempt: '{ctx}/sub/link' lies outside '{ctx}/sub'"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.directive);
        BuildHarness harness;
        harness.write("Dockerfile", "FROM scratch\n");
        harness.write("KImagefile", "stages:\n  app:\n    build: sub\n");
        harness.write("sub/KImagefile", c.directive);
        // sub/link points at the outer context, which lies outside sub. Resolving the link is what
        // reveals the escape.
        std::filesystem::create_directory_symlink(harness.context(),
                                                  harness.context() / "sub/link");
        const auto record = harness.build();
        ASSERT_FALSE(record.result);
        EXPECT_EQ(harness.placeholders(record.result.error().message()), c.message);
        // Each refusal happens before any container is created.
        EXPECT_EQ(record.calls, (std::vector<Argv>{{"--version"}}));
    }
}

TEST(NestedBuild, ADirectiveNamingItsOwnContextIsRefused) {
    BuildHarness harness;
    // "." names the build's own context, which is reported as a cycle with the single entry
    // "toplevel".
    harness.write("KImagefile", "build: .\n");
    const auto record = harness.build();
    ASSERT_FALSE(record.result);
    EXPECT_EQ(record.result.error().message(),
              R"(Circular dependency detected in multi-stage build: ["toplevel"])");
}

TEST(NestedBuild, NestingDeeperThanTheLimitIsRefused) {
    BuildHarness harness;
    std::filesystem::path level;
    // This writes kMaxNestingDepth + 2 KImagefiles, each building the subdirectory "n" below it.
    // With a limit of 3 there would be files at ., n, n/n, n/n/n and n/n/n/n.
    for (std::size_t depth = 0; depth <= kMaxNestingDepth + 1; ++depth) {
        harness.write(level / "KImagefile", "build: n\n");
        level /= "n";
    }
    const auto record = harness.build();
    ASSERT_FALSE(record.result);
    std::string chain;
    // The expected chain lists "toplevel" kMaxNestingDepth + 1 times, separated by ", ".
    for (std::size_t i = 0; i <= kMaxNestingDepth; ++i) {
        chain += std::string(i == 0 ? "" : ", ") + "\"toplevel\"";
    }
    EXPECT_EQ(record.result.error().message(),
              "Circular dependency detected in multi-stage build: [" + chain + "]");
    // buildah is asked for its version once, whatever the depth.
    EXPECT_EQ(record.calls, std::vector<Argv>{Argv{"--version"}});
}

}  // namespace
}  // namespace kelvo::builder
