// Constructing a builder, its options, and where a build's stages come from.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "../support/fake_buildah.hpp"
#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

using test_support::Argv;
using test_support::BuildHarness;

// An absent context directory fails in create itself, and no buildah call is made at all, not even
// "--version".
TEST(ImageBuilderCreate, RefusesAMissingContextBeforeLookingForBuildah) {
    test_support::FakeBuildah fake;
    // The fake's home exists, so a name under it gives a path that surely does not.
    const std::filesystem::path missing = fake.home() / "no-such-context";
    const auto created = ImageBuilder::create(missing);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message(), "Failed to read build context at '" + missing.string() +
                                             "': Build context directory not found");
    EXPECT_TRUE(fake.calls().empty());
}

// A buildah that reports a version below 1.28.0 makes create fail, with the discovery error
// wrapped in "Buildah not found: ". The fake's home serves as a context that exists, so only the
// version check can fail here.
TEST(ImageBuilderCreate, FoldsADiscoveryFailureIntoBuildahNotFound) {
    test_support::FakeBuildah fake;
    fake.answer("--version", 0, "buildah version 1.9 (image-spec 1.0)\n");
    const auto created = ImageBuilder::create(fake.home());
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message(),
              "Buildah not found: Buildah version 1.9 is below minimum required version 1.28.0");
}

// tag appends, so a duplicate tag is kept twice. build_args merges key by key, with the later call
// winning: B goes 1 then 2, and A and C both survive. format keeps only the last value, and the
// context is recorded as given.
TEST(ImageBuilderOptions, TagsKeepDuplicatesAndBuildArgumentsMerge) {
    test_support::FakeBuildah fake;
    auto created = ImageBuilder::create(fake.home());
    ASSERT_TRUE(created) << created.error().message();
    const ImageBuilder builder = std::move(*created)
                                     .tag("a:1")
                                     .tag("a:1")
                                     .build_args({{"A", "1"}, {"B", "1"}})
                                     .build_args({{"B", "2"}, {"C", "3"}})
                                     .format("oci")
                                     .format("docker");
    EXPECT_EQ(builder.options().tags, (std::vector<std::string>{"a:1", "a:1"}));
    EXPECT_EQ(builder.options().build_args, (StringMap{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
    EXPECT_EQ(builder.options().format, "docker");
    EXPECT_EQ(builder.options().context, fake.home());
}

// One case of choosing a build source: the files placed in the context, the options set on the
// builder, and the outcome expected.
struct SourceCase {
    std::string name;
    // Paths ending in "/" are made as directories.
    std::map<std::string, std::string> files;
    // Joined to the harness context before it is passed to the dockerfile option.
    std::optional<std::string> dockerfile{};  // relative to the context
    std::optional<std::string> kimagefile{};
    // When set, this is passed to the runtime option, which picks the base without reading any
    // build file.
    std::optional<Runtime> runtime{};
    // The first image created from, or the error with the context as {ctx}.
    std::string outcome;
};

// Lets gtest print a failing case by its name instead of dumping its fields.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each source names a different base image, so the first "from" call reveals which file, option or
// runtime decided the build.
const std::string kKImage = "base: kimage-base\n";
const std::string kDockerfile = "FROM docker-base\n";

class BuildSource : public testing::TestWithParam<SourceCase> {};

TEST_P(BuildSource, DecidesWhatIsBuilt) {
    const SourceCase& c = GetParam();
    BuildHarness harness;
    for (const auto& [file, text] : c.files) {
        // A trailing "/" marks a directory, as used to place a directory named KImagefile in the
        // context.
        if (file.ends_with('/')) {
            std::filesystem::create_directories(harness.context() / file);
        } else {
            harness.write(file, text);
        }
    }
    // Each option is set only when the case gives it, so cases without options exercise the
    // builder's defaults.
    const auto record = harness.build([&](ImageBuilder b) {
        if (c.dockerfile) {
            b = std::move(b).dockerfile(harness.context() / *c.dockerfile);
        }
        if (c.kimagefile) {
            b = std::move(b).kimagefile(harness.context() / *c.kimagefile);
        }
        if (c.runtime) {
            b = std::move(b).runtime(*c.runtime);
        }
        return b;
    });
    // On success the first call is the version check, so calls[1] is the first "from", which names
    // the chosen base.
    if (record.result) {
        ASSERT_GE(record.calls.size(), 2u);
        EXPECT_EQ(record.calls[1], (Argv{"from", c.outcome}));
    } else {
        // On failure the message and the single BuildFailed event carry the same text, and only
        // the version check may have reached buildah. placeholders is applied to both, since the
        // text holds the context path.
        EXPECT_EQ(harness.placeholders(record.result.error().message()), c.outcome);
        EXPECT_EQ(record.calls, (std::vector<Argv>{{"--version"}}));
        ASSERT_EQ(record.events.size(), 1u);
        EXPECT_EQ(harness.placeholders(record.events[0]), "BuildFailed " + c.outcome);
    }
}

// A short base name resolves to docker.io/library/<name>:latest. A KImagefile in the context wins
// over a Dockerfile option. A runtime option wins over both and reads no file, so the missing
// Dockerfile never fails. A KImagefile runtime ignores its steps and accepts "Node" as an alias. A
// missing KImagefile option, or a KImagefile that is a directory, fails the build rather than
// falling back to the Dockerfile.
INSTANTIATE_TEST_SUITE_P(
    Sources, BuildSource,
    testing::Values(
        SourceCase{.name = "TheContextsDockerfile",
                   .files = {{"Dockerfile", kDockerfile}},
                   .outcome = "docker.io/library/docker-base:latest"},
        SourceCase{.name = "AContainerfileOnlyWhenNamed",
                   .files = {{"Dockerfile", kDockerfile}, {"Containerfile", "FROM c-base\n"}},
                   .dockerfile = "Containerfile",
                   .outcome = "docker.io/library/c-base:latest"},
        SourceCase{.name = "AKImagefileInTheContextBeforeTheDockerfileOption",
                   .files = {{"Dockerfile", kDockerfile},
                             {"Other", "FROM other\n"},
                             {"KImagefile", kKImage}},
                   .dockerfile = "Other",
                   .outcome = "docker.io/library/kimage-base:latest"},
        SourceCase{.name = "TheKImagefileOption",
                   .files = {{"Dockerfile", kDockerfile}, {"app.yaml", "base: app-base\n"}},
                   .kimagefile = "app.yaml",
                   .outcome = "docker.io/library/app-base:latest"},
        SourceCase{.name = "TheRuntimeOptionReadsNoFile",
                   .files = {{"KImagefile", kKImage}},
                   .dockerfile = "missing",
                   .runtime = Runtime::Bun,
                   .outcome = "docker.io/oven/bun:latest"},
        SourceCase{.name = "AKImagefileRuntimeIgnoresItsSteps",
                   .files = {{"KImagefile", "runtime: bun\nsteps:\n  - run: [oops]\n"}},
                   .outcome = "docker.io/oven/bun:latest"},
        SourceCase{.name = "AKImagefileRuntimeAlias",
                   .files = {{"KImagefile", "runtime: Node\n"}},
                   .outcome = "docker.io/library/node:20-alpine"},
        SourceCase{.name = "AnUnknownKImagefileRuntime",
                   .files = {{"KImagefile", "runtime: ruby\n"}},
                   .outcome = "KImagefile validation error: unknown runtime 'ruby' in KImagefile"},
        SourceCase{.name = "AWasmKImagefile",
                   .files = {{"KImagefile", "wasm:\n  target: preview2\n"}},
                   .outcome = "Invalid instruction 'KImagefile': WASM builds use `kelvo wasm "
                              "build`, not `kelvo build`"},
        SourceCase{.name = "AMissingKImagefileOptionDoesNotFallBack",
                   .files = {{"Dockerfile", kDockerfile}},
                   .kimagefile = "missing.yaml",
                   .outcome = "Failed to read build context at '{ctx}/missing.yaml': No such "
                              "file or directory (os error 2)"},
        SourceCase{.name = "NoDockerfile",
                   .files = {},
                   .outcome = "Failed to read build context at '{ctx}/Dockerfile': No such file "
                              "or directory (os error 2)"},
        SourceCase{.name = "AKImagefileDirectoryIsNotSkipped",
                   .files = {{"Dockerfile", kDockerfile}, {"KImagefile/", ""}},
                   .outcome = "Failed to read build context at '{ctx}/KImagefile': Is a "
                              "directory (os error 21)"},
        SourceCase{.name = "ADockerfileThatIsNotUtf8",
                   .files = {{"Dockerfile", "FROM \xff\n"}},
                   .outcome = "Failed to read build context at '{ctx}/Dockerfile': stream did "
                              "not contain valid UTF-8"},
        SourceCase{.name = "ADockerfileError",
                   .files = {{"Dockerfile", "FROM scratch\nEXPOSE abc\n"}},
                   .outcome = "Invalid instruction 'EXPOSE': line 2: Invalid port number: abc"}),
    [](const auto& info) { return info.param.name; });

TEST(BuildSourceFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    BuildHarness harness;
    const std::filesystem::path fifo = harness.context() / "Dockerfile";
    // A named pipe as the Dockerfile: opening it for reading would block with no writer, so the
    // test would hang unless the builder refuses it as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto record = harness.build();
    ASSERT_FALSE(record.result);
    EXPECT_EQ(harness.placeholders(record.result.error().message()),
              "Failed to read build context at '{ctx}/Dockerfile': not a regular file");
}

TEST(BuildSourceFiles, AContextThatIsAFileIsAcceptedUntilItsDockerfileIsRead) {
    BuildHarness harness;
    const std::filesystem::path file = harness.context() / "plain-file";
    harness.write("plain-file", "x");
    const auto record = harness.build_in(file, test_support::unchanged);
    ASSERT_FALSE(record.result);
    EXPECT_EQ(record.result.error().message(), "Failed to read build context at '" + file.string() +
                                                   "/Dockerfile': Not a directory (os error 20)");
}

}  // namespace
}  // namespace kelvo::builder
