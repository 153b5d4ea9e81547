// parse_kimagefile: reading failures and the rules the YAML shape cannot express, in their
// order, with the message each gives.

#include "kelvo/builder/kimage/parse.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kelvo/builder/kimage/validate.hpp"

namespace kelvo::builder::kimage {
namespace {

struct RejectCase {
    const char* name;
    std::string yaml;
    friend void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
    std::string message;  // the whole rendering of the error
};

class Rejected : public testing::TestWithParam<RejectCase> {};

TEST_P(Rejected, WithTheMessage) {
    auto parsed = parse_kimagefile(GetParam().yaml);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message(), GetParam().message);
}

constexpr const char* kNoMode =
    "KImagefile validation error: exactly one of 'runtime', 'wasm', 'stages', 'base', or 'build' "
    "must be set, but none were found";

INSTANTIATE_TEST_SUITE_P(
    Parse, Rejected,
    testing::Values(
        RejectCase{"Empty", "", "KImagefile parse error: EOF while parsing a value"},
        RejectCase{"OnlyComment", "# nothing\n",
                   "KImagefile parse error: EOF while parsing a value"},
        RejectCase{"ReaderMessageUnchanged", "base: alpine\nruns: []\n",
                   "KImagefile parse error: unknown field `runs`, expected one of `version`, "
                   "`runtime`, `base`, `build`, `steps`, `platform`, `stages`, `wasm`, `env`, "
                   "`workdir`, `expose`, `cmd`, `entrypoint`, `user`, `labels`, `volumes`, "
                   "`healthcheck`, `stopsignal`, `args` at line 2 column 1"},
        RejectCase{"OnlyDocumentStart", "---\n", kNoMode},
        RejectCase{"VersionText", "version: '1.0'\nbase: alpine\n",
                   "KImagefile validation error: unsupported version '1.0', only version \"1\" "
                   "is supported"},
        RejectCase{"VersionNotTrimmed", "version: ' 1'\nbase: alpine\n",
                   "KImagefile validation error: unsupported version ' 1', only version \"1\" "
                   "is supported"},
        RejectCase{"VersionBeforeMode", "version: 2\n",
                   "KImagefile validation error: unsupported version '2', only version \"1\" "
                   "is supported"},
        RejectCase{"NullModesAreAbsent", "base: ~\nstages:\n", kNoMode},
        RejectCase{"BaseAndBuild", "base: alpine\nbuild: .\n",
                   "KImagefile validation error: exactly one of 'runtime', 'wasm', 'stages', "
                   "'base', or 'build' must be set, but multiple were found: base, build"},
        RejectCase{"AllModesInOrder", "build: .\nbase: ''\nstages: {}\nwasm: {}\nruntime: node20\n",
                   "KImagefile validation error: exactly one of 'runtime', 'wasm', 'stages', "
                   "'base', or 'build' must be set, but multiple were found: runtime, wasm, "
                   "stages, base, build"},
        RejectCase{"TopLevelStepTwoInstructions",
                   "base: alpine\nsteps:\n  - {run: make, copy: a, to: /}\n",
                   "KImagefile validation error: step 1: step must have exactly one instruction "
                   "type, but multiple were found: run, copy"},
        RejectCase{"TopLevelStepOfBuildFile", "build: .\nsteps:\n  - {to: /}\n",
                   "KImagefile validation error: step 1: step must have exactly one instruction "
                   "type (run, copy, add, env, workdir, user), but none were found"},
        RejectCase{"StageWithoutBase", "stages:\n  app: {user: x}\n",
                   "KImagefile validation error: stage 'app': exactly one of 'base' or 'build' "
                   "must be set, but neither was found"},
        RejectCase{"StageWithBaseAndBuild", "stages:\n  app: {base: a, build: .}\n",
                   "KImagefile validation error: stage 'app': 'base' and 'build' are mutually "
                   "exclusive, but both were set"},
        RejectCase{"StageCopyWithoutTo",
                   "stages:\n"
                   "  builder:\n"
                   "    base: alpine\n"
                   "    steps:\n"
                   "      - run: a\n"
                   "      - workdir: /b\n"
                   "      - copy: x\n",
                   "KImagefile validation error: stage 'builder', step 3: 'copy' step must have "
                   "a 'to' field"},
        RejectCase{"FirstStageStepsBeforeSecondStageBase",
                   "stages:\n  one: {base: a, steps: [{user: x, from: y}]}\n  two: {}\n",
                   "KImagefile validation error: stage 'one', step 1: 'from' is only valid on "
                   "'copy'/'add' steps, not 'user'"}),
    [](const auto& info) { return info.param.name; });

TEST(Parse, ValidFilesComeBackAsRead) {
    for (const char* yaml : {
             "base: alpine\n",
             "stages: {}\n",
             "wasm: {}\n",
             "version: \"1\"\nruntime: ''\n",
             // Steps of modes that do not use them are not checked.
             "runtime: node20\nsteps: [{}, {run: a, copy: b}]\n",
             "stages: {}\nsteps: [{copy: a}]\n",
         }) {
        auto parsed = parse_kimagefile(yaml);
        ASSERT_TRUE(parsed.has_value()) << yaml << parsed.error().message();
    }
    auto parsed = parse_kimagefile("version: 1\nbase: alpine\nsteps: [{run: make, to: /x}]\n");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(*parsed, (KImage{.version = "1",
                               .base = "alpine",
                               .steps = {KStep{.run = KCommand::Shell{"make"}, .to = "/x"}}}));
}

struct StepCase {
    const char* name;
    KStep step;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
    std::string message;  // empty when the step is valid
};

class StepRules : public testing::TestWithParam<StepCase> {};

TEST_P(StepRules, AreChecked) {
    auto checked = validate_step(GetParam().step, 4, std::nullopt);
    if (GetParam().message.empty()) {
        EXPECT_TRUE(checked.has_value()) << checked.error().message();
        return;
    }
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), BuildError{BuildError::KImagefileValidation{GetParam().message}});
}

const KCommand kMake = KCommand::Shell{"make"};
const KCopySources kSource = KCopySources::Single{"a"};

INSTANTIATE_TEST_SUITE_P(
    Validate, StepRules,
    testing::Values(
        StepCase{"EmptyEnvCounts", KStep{.env = KStringMap{}}, ""},
        StepCase{"EnvAndUser", KStep{.env = KStringMap{}, .workdir = "/", .user = "u"},
                 "step 4: step must have exactly one instruction type, but multiple were found: "
                 "env, workdir, user"},
        StepCase{"AddWithoutTo", KStep{.add = kSource},
                 "step 4: 'add' step must have a 'to' field"},
        StepCase{"CacheOnCopy",
                 KStep{.copy = kSource, .to = "/", .cache = {KCacheMount{.target = "/c"}}},
                 "step 4: 'cache' is only valid on 'run' steps, not 'copy'"},
        StepCase{"EmptyCacheOnCopy", KStep{.copy = kSource, .to = "/"}, ""},
        StepCase{"CopyChecksToBeforeCache",
                 KStep{.copy = kSource, .cache = {KCacheMount{.target = "/c"}}},
                 "step 4: 'copy' step must have a 'to' field"},
        StepCase{"FromOnRun", KStep{.run = kMake, .from = "b"},
                 "step 4: 'from' is only valid on 'copy'/'add' steps, not 'run'"},
        StepCase{"OwnerOnRun", KStep{.run = kMake, .owner = "1:1"},
                 "step 4: 'owner' is only valid on 'copy'/'add' steps, not 'run'"},
        StepCase{"ChmodOnWorkdir", KStep{.workdir = "/", .chmod = "755"},
                 "step 4: 'chmod' is only valid on 'copy'/'add' steps, not 'workdir'"},
        StepCase{"FromCheckedBeforeOwner", KStep{.env = KStringMap{}, .from = "b", .owner = "o"},
                 "step 4: 'from' is only valid on 'copy'/'add' steps, not 'env'"},
        StepCase{"ToOnRunIsIgnored", KStep{.run = kMake, .to = "/x"}, ""},
        StepCase{"AddWithFromAndModifiers",
                 KStep{.add = kSource, .to = "/", .from = "b", .owner = "1", .chmod = "7"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(Validate, StepLocationNamesTheStage) {
    EXPECT_EQ(validate_step(KStep{}, 2, "builder").error().message(),
              "KImagefile validation error: stage 'builder', step 2: step must have exactly one "
              "instruction type (run, copy, add, env, workdir, user), but none were found");
}

}  // namespace
}  // namespace kelvo::builder::kimage
