// parse_kimagefile: files that are read and checked, and the step rules the YAML shape cannot
// express. Refused files and their messages are golden cases (golden_errors_test.cpp).

#include "kelvo/builder/kimage/parse.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kelvo/builder/kimage/validate.hpp"

namespace kelvo::builder::kimage {
namespace {

// Each text passes parsing. A mode key with an empty value is enough. Steps are checked only in
// modes that convert them, so under runtime or stages an empty step, a step with both run and
// copy, or a copy without 'to' are all accepted.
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
    // version: 1 is read as the text "1". A 'to' on a run step is kept in the KImage, although
    // convert_step drops it later.
    auto parsed = parse_kimagefile("version: 1\nbase: alpine\nsteps: [{run: make, to: /x}]\n");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(*parsed, (KImage{.version = "1",
                               .base = "alpine",
                               .steps = {KStep{.run = KCommand::Shell{"make"}, .to = "/x"}}}));
}

// An empty message marks a step that must validate. PrintTo makes gtest show the case name instead
// of the struct's bytes.
struct StepCase {
    const char* name;
    KStep step;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
    std::string message;  // empty when the step is valid
};

class StepRules : public testing::TestWithParam<StepCase> {};

TEST_P(StepRules, AreChecked) {
    // Each case is checked as step 4 of the top-level steps, with no stage, so every expected
    // message starts with "step 4: ". The comparison uses BuildError values, so the message()
    // prefix is not part of it.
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

// An empty env map still counts as an instruction. Conflicting kinds are listed in a fixed order.
// A missing 'to' is reported before a misplaced cache, and 'from' before 'owner'. An empty cache
// list on a copy is accepted, and a 'to' on a run step is accepted. add accepts from, owner and
// chmod together.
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

// With a stage name, the location reads "stage 'builder', step 2". A step with no instruction
// lists the six accepted kinds in its message.
TEST(Validate, StepLocationNamesTheStage) {
    EXPECT_EQ(validate_step(KStep{}, 2, "builder").error().message(),
              "KImagefile validation error: stage 'builder', step 2: step must have exactly one "
              "instruction type (run, copy, add, env, workdir, user), but none were found");
}

}  // namespace
}  // namespace kelvo::builder::kimage
