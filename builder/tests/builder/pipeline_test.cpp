// Whole builds against the fake buildah: the exact commands, the events and the outcome.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_harness.hpp"

namespace kelvo::builder {
namespace {

using test_support::Argv;
using test_support::BuildHarness;
using test_support::Configure;
using test_support::unchanged;

// A canned reply for the fake buildah. A call whose arguments match pattern gets this exit code,
// stdout and stderr. The cases write "*" where the arguments vary, for example "run * -- /bin/sh
// -c make".
struct Answer {
    std::string pattern;
    int exit_code = 0;
    std::string out{};
    std::string err{};
};

// One whole build. files are written into the context, configure shapes the ImageBuilder, and
// answers are registered with the fake. The recorded buildah arguments, event lines and rendered
// result are then compared with calls, events and outcome. For a failing build, events lists
// everything except the closing BuildFailed line, which the test appends itself.
struct PipelineCase {
    std::string name;
    std::map<std::string, std::string> files;
    Configure configure;
    std::vector<Answer> answers;
    // Every buildah call in order, without the program name. In all these cases "--version" is the
    // first call.
    std::vector<Argv> calls;
    // Not compared when absent.
    std::optional<std::vector<std::string>> events;
    // The result as rendered by test_support::describe after harness.placeholders. On success it
    // reads "image <id>, tags" followed by the reported tags. On failure it is the error message.
    std::string outcome;
};

// gtest prints test parameters through this overload in listings and failure messages. Printing
// only the case name keeps that output to one word.
void PrintTo(const PipelineCase& c, std::ostream* os) {
    *os << c.name;
}

// Stage 0, named builder, runs make in /app. Stage 1 starts from scratch and only copies dist out
// of stage 0, so stage 0 is needed as a container but never as an image.
const std::string kTwoStages =
    "FROM alpine AS builder\n"
    "WORKDIR /app\n"
    "RUN make\n"
    "FROM scratch\n"
    "COPY --from=builder dist /dist\n";

// The debug rendering of RUN make, as it appears in InstructionStarted events.
const std::string kRunMake =
    R"(Run(RunInstruction { command: Shell("make"), mounts: [], network: None, security: None }))";

// The debug rendering of COPY --from=builder. The event keeps the source as written, "dist", while
// the copy call itself names it "/dist".
const std::string kCopyFromBuilder =
    R"(Copy(CopyInstruction { sources: ["dist"], destination: "/dist", from: Some("builder"), )"
    R"(chown: None, chmod: None, link: false, exclude: [] }))";

// Every commit prints this id, blanks around it.
const Answer kCommitId{"commit *", 0, "  cafe01  \n"};

// Stage 0's events: StageStarted with index, name and base, then WORKDIR as instruction 0 and RUN
// as instruction 1. The run's single stdout line "compiled" arrives as one Output event between
// that instruction's start and completion.
const std::vector<std::string> kFirstStageEvents = {
    "StageStarted 0 builder alpine",
    R"(InstructionStarted 0 0 Workdir("/app"))",
    "InstructionComplete 0 0",
    "InstructionStarted 0 1 " + kRunMake,
    "Output out: compiled",
    "InstructionComplete 0 1",
    "StageComplete 0",
};

// Stage 0's buildah calls. alpine is expanded to its full registry name before from. WORKDIR
// appears as a copy of the empty scratch directory onto /app, which brings that directory into the
// container.
const std::vector<Argv> kFirstStageCalls = {
    {"--version"},
    {"from", "docker.io/library/alpine:latest"},
    {"inspect", "--type", "container", "fake-container-1"},
    {"copy", "--quiet", "--contextdir", "{scratch}/empty", "fake-container-1", "{scratch}/empty",
     "/app"},
    // The run is given the working directory; the setting itself waits for a commit.
    {"run", "--workingdir", "/app", "--add-history", "fake-container-1", "--", "/bin/sh", "-c",
     "make"},
};

// Supplies the make run's stdout, which becomes the "Output out: compiled" event.
const Answer kMakeOutput{"run * -- /bin/sh -c make", 0, "compiled\n"};

// first is taken by value, so the shared constants are never changed and each case extends its own
// copy.
template <typename T>
std::vector<T> concat(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Building only the named first stage: the final image, and nothing else to commit.
PipelineCase target_case(std::string name, std::string target) {
    // With the target on stage 0, the build stops there and stage 0 becomes the final image. Its
    // WORKDIR is therefore written into the image config just before the commit, and the commit
    // carries --rm, so no separate rm follows. With no tags, the image is committed under a
    // generated kelvo-build name. That name appears in BuildComplete, but the outcome lists no
    // tags. Targeting by index "0" and by name "builder" must give exactly the same build.
    return {
        .name = std::move(name),
        .files = {{"Dockerfile", kTwoStages}},
        .configure = [target](ImageBuilder b) { return std::move(b).target(target); },
        .answers = {kMakeOutput},
        .calls =
            concat(kFirstStageCalls, {{"config", "--workingdir", "/app", "fake-container-1"},
                                      {"commit", "--rm", "fake-container-1", "kelvo-build:{s}"}}),
        .events = concat({"BuildPlanned builder=2"},
                         concat(kFirstStageEvents, {"BuildComplete cafe01 kelvo-build:{s}"})),
        .outcome = "image cafe01, tags",
    };
}

// The second stage starts from the first, which is therefore committed as an image.
const std::string kTwoScratchStages = "FROM scratch AS base\nFROM base\n";

// Together the cases fix the clean-up order. A stage used as another stage's FROM is committed as
// kelvo-build-stage-<name> without --rm, and its container is removed at once. That image is
// removed with rmi at the very end, on success and on failure. The final stage is committed with
// --rm. Containers kept only for COPY --from are removed after the final commit and tags.
// UnknownTarget and NoStages stop right after --version with an empty event list. When tagging
// fails, the committed image stays and nothing is left to remove.
std::vector<PipelineCase> pipeline_cases() {
    // Traced through FailingRun: stage base is committed to kelvo-build-stage-base:{id} and
    // fake-container-1 is removed. Stage 1 starts from that image and runs false, which exits with
    // 1. Its two stderr lines become two Output err events. Then fake-container-2 is removed and
    // the base image is removed with rmi. The error quotes the full command, the exit code and the
    // stderr. "RUN echo never" produces no call, so a failing RUN ends the stage.
    return {
        {
            .name = "TwoStagesCopyByNameWithTwoTags",
            .files = {{"Dockerfile", kTwoStages}},
            .configure = [](ImageBuilder b) { return std::move(b).tag("a:1").tag("b:2"); },
            .answers = {kMakeOutput},
            .calls = concat(kFirstStageCalls,
                            {{"from", "scratch"},
                             {"inspect", "--type", "container", "fake-container-2"},
                             // Read from the first stage's container: no commit for it.
                             {"copy", "--quiet", "--add-history", "--from", "fake-container-1",
                              "fake-container-2", "/dist", "/dist"},
                             // The final container goes with its commit.
                             {"commit", "--rm", "fake-container-2", "a:1"},
                             {"tag", "cafe01", "b:2"},
                             {"rm", "fake-container-1"}}),
            .events = concat(
                concat({"BuildPlanned builder=2 -=1"}, kFirstStageEvents),
                {"StageStarted 1 - scratch", "InstructionStarted 1 0 " + kCopyFromBuilder,
                 "InstructionComplete 1 0", "StageComplete 1", "BuildComplete cafe01 a:1 b:2"}),
            .outcome = "image cafe01, tags a:1 b:2",
        },
        target_case("TargetByIndex", "0"),
        target_case("TargetByName", "builder"),
        {
            .name = "UnknownTarget",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure = [](ImageBuilder b) { return std::move(b).target("1"); },
            .answers = {},
            .calls = {{"--version"}},
            .events = std::vector<std::string>{},
            .outcome = "Stage '1' not found in Dockerfile",
        },
        {
            .name = "NoStages",
            .files = {{"Dockerfile", "ARG VERSION=1\n"}},
            .configure = unchanged,
            .answers = {},
            .calls = {{"--version"}},
            .events = std::vector<std::string>{},
            .outcome =
                "Dockerfile parse error at line 1: no FROM instruction: the file has no stage to "
                "build",
        },
        {
            .name = "FailingRunRemovesItsContainerAndTheIntermediateImages",
            .files = {{"Dockerfile", kTwoScratchStages + "RUN false\nRUN echo never\n"}},
            .configure = unchanged,
            .answers = {{"run * -- /bin/sh -c false", 1, "", "boom\nbang\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "fake-container-1", "kelvo-build-stage-base:{id}"},
                      {"rm", "fake-container-1"},
                      {"from", "kelvo-build-stage-base:{id}"},
                      {"inspect", "--type", "container", "fake-container-2"},
                      {"run", "--add-history", "fake-container-2", "--", "/bin/sh", "-c", "false"},
                      {"rm", "fake-container-2"},
                      {"rmi", "kelvo-build-stage-base:{id}"}},
            .events =
                std::vector<std::string>{
                    "BuildPlanned base=0 -=2",
                    "StageStarted 0 base scratch",
                    "StageComplete 0",
                    "StageStarted 1 - base",
                    R"(InstructionStarted 1 0 Run(RunInstruction { command: Shell("false"), )"
                    R"(mounts: [], network: None, security: None }))",
                    "Output err: boom",
                    "Output err: bang",
                },
            .outcome = "Buildah execution failed: buildah run --add-history fake-container-2 -- "
                       "/bin/sh -c false (exit code 1): boom\nbang\n",
        },
        {
            .name = "FailingIntermediateCommitRemovesTheContainer",
            .files = {{"Dockerfile", kTwoScratchStages}},
            .configure = unchanged,
            .answers = {{"commit fake-container-1 *", 125, "", "no space left\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "fake-container-1", "kelvo-build-stage-base:{id}"},
                      {"rm", "fake-container-1"}},
            .events =
                std::vector<std::string>{"BuildPlanned base=0 -=0", "StageStarted 0 base scratch"},
            .outcome = "Buildah execution failed: buildah commit fake-container-1 "
                       "kelvo-build-stage-base:{id} (exit code 125): no space left\n",
        },
        {
            .name = "FailingFinalCommitRemovesContainerAndIntermediateImages",
            .files = {{"Dockerfile", kTwoScratchStages}},
            .configure =
                [](ImageBuilder b) {
                    // The docker format goes to both commits, the intermediate one and the final
                    // one, while squash goes only to the final one. When that final commit fails,
                    // fake-container-2 is still removed with rm despite --rm, then the base image
                    // is removed. No StageComplete is missing, but BuildComplete never comes.
                    return std::move(b).tag("app:1").format("docker").squash(true);
                },
            .answers = {{"commit * app:1", 125, "", "disk full\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--format", "docker", "fake-container-1",
                       "kelvo-build-stage-base:{id}"},
                      {"rm", "fake-container-1"},
                      {"from", "kelvo-build-stage-base:{id}"},
                      {"inspect", "--type", "container", "fake-container-2"},
                      {"commit", "--rm", "--format", "docker", "--squash", "fake-container-2",
                       "app:1"},
                      {"rm", "fake-container-2"},
                      {"rmi", "kelvo-build-stage-base:{id}"}},
            .events = std::vector<std::string>{"BuildPlanned base=0 -=0",
                                               "StageStarted 0 base scratch", "StageComplete 0",
                                               "StageStarted 1 - base", "StageComplete 1"},
            .outcome = "Buildah execution failed: buildah commit --rm --format docker --squash "
                       "fake-container-2 app:1 (exit code 125): disk full\n",
        },
        {
            .name = "FailingTagKeepsTheImageButNotTheContainer",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure = [](ImageBuilder b) { return std::move(b).tag("a:1").tag("b:2"); },
            .answers = {{"tag *", 1, "", "bad tag\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--rm", "fake-container-1", "a:1"},
                      {"tag", "cafe01", "b:2"}},
            .events = std::vector<std::string>{"BuildPlanned -=0", "StageStarted 0 - scratch",
                                               "StageComplete 0"},
            .outcome = "Buildah execution failed: buildah tag cafe01 b:2 (exit code 1): bad tag\n",
        },
        {
            .name = "KImagefileStageBaseNamingALaterStage",
            .files = {{"KImagefile",
                       "stages:\n  first:\n    base: second\n  second:\n    base: scratch\n"}},
            .configure = [](ImageBuilder b) { return std::move(b).target("first"); },
            .answers = {},
            .calls = {{"--version"}},
            .events =
                std::vector<std::string>{"BuildPlanned first=0", "StageStarted 0 first second"},
            .outcome = "Stage 'second' not found in Dockerfile",
        },
        {
            .name = "PushTwoTagsWithCredentialsAfterCleanUp",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure =
                [](ImageBuilder b) {
                    // The first tag names the commit, and each further tag is added with tag
                    // against the committed id. With credentials, every push gets --authfile and a
                    // file path instead of the username or password. The check at the end of the
                    // test makes sure no argument holds the password. Pushes run after commit and
                    // tags and before BuildComplete. Each push is announced with an "Output out:
                    // Pushing <tag>" event, and its stderr follows as Output err events.
                    return std::move(b)
                        .tag("registry.example/app:1")
                        .tag("registry.example/app:2")
                        .push(true)
                        .registry_auth({.username = "bob", .password = "s3cret"});
                },
            .answers = {{"push --authfile * registry.example/app:1", 0, "", "Copying blob\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--rm", "fake-container-1", "registry.example/app:1"},
                      {"tag", "cafe01", "registry.example/app:2"},
                      {"push", "--authfile", "{authfile}", "registry.example/app:1"},
                      {"push", "--authfile", "{authfile}", "registry.example/app:2"}},
            .events =
                std::vector<std::string>{
                    "BuildPlanned -=0", "StageStarted 0 - scratch", "StageComplete 0",
                    "Output out: Pushing registry.example/app:1", "Output err: Copying blob",
                    "Output out: Pushing registry.example/app:2",
                    "BuildComplete cafe01 registry.example/app:1 registry.example/app:2"},
            .outcome = "image cafe01, tags registry.example/app:1 registry.example/app:2",
        },
        {
            .name = "FailingSecondPush",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure =
                [](ImageBuilder b) {
                    // Without registry_auth, push has no --authfile. The push of the second tag
                    // fails after the first has already gone through. The build then ends with
                    // that push's command, exit code and stderr as the error, and with no
                    // BuildComplete.
                    return std::move(b).tag("r.example/a:1").tag("r.example/a:2").push(true);
                },
            .answers = {{"push r.example/a:2", 1, "", "denied\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--rm", "fake-container-1", "r.example/a:1"},
                      {"tag", "cafe01", "r.example/a:2"},
                      {"push", "r.example/a:1"},
                      {"push", "r.example/a:2"}},
            .events =
                std::vector<std::string>{"BuildPlanned -=0", "StageStarted 0 - scratch",
                                         "StageComplete 0", "Output out: Pushing r.example/a:1",
                                         "Output out: Pushing r.example/a:2", "Output err: denied"},
            .outcome =
                "Buildah execution failed: buildah push r.example/a:2 (exit code 1): denied\n",
        },
        {
            .name = "UntaggedWithItsSize",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure = [](ImageBuilder b) { return std::move(b).report_size(true); },
            .answers = {{"images *", 0, " 2.34 KB \n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--rm", "fake-container-1", "kelvo-build:{s}"},
                      {"images", "--noheading", "--format", "{{.Size}}", "cafe01"}},
            .events = std::vector<std::string>{"BuildPlanned -=0", "StageStarted 0 - scratch",
                                               "StageComplete 0",
                                               "BuildComplete cafe01 kelvo-build:{s} (2.34 KB)"},
            .outcome = "image cafe01, tags",
        },
        {
            // The size is a courtesy: a build whose size buildah cannot tell still succeeds.
            .name = "SizeBuildahCannotTell",
            .files = {{"Dockerfile", "FROM scratch\n"}},
            .configure = [](ImageBuilder b) { return std::move(b).tag("a:1").report_size(true); },
            .answers = {{"images *", 125, "", "no such image\n"}},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "--rm", "fake-container-1", "a:1"},
                      {"images", "--noheading", "--format", "{{.Size}}", "cafe01"}},
            .events = std::vector<std::string>{"BuildPlanned -=0", "StageStarted 0 - scratch",
                                               "StageComplete 0", "BuildComplete cafe01 a:1"},
            .outcome = "image cafe01, tags a:1",
        },
        {
            .name = "CopyFromStagesByIndexAndNameAndFromAnImage",
            .files = {{"Dockerfile",
                       "FROM scratch AS builder\n"
                       "WORKDIR /app\n"
                       "WORKDIR src\n"
                       "FROM scratch\n"
                       "COPY --from=0 dist /abs/x out/\n"
                       "COPY --from=nginx:latest /etc/nginx /etc/nginx\n"
                       "COPY site.conf /etc/\n"}},
            .configure = unchanged,
            .answers = {},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      // /app is made with /app/src. The settings would only matter to a
                      // commit, and nothing commits this stage.
                      {"copy", "--quiet", "--contextdir", "{scratch}/empty", "fake-container-1",
                       "{scratch}/empty", "/app/src"},
                      {"from", "scratch"},
                      // No second inspect: both stages start from scratch.
                      // A stage's files are named from its root, whatever its WORKDIR; the
                      // destination from the working directory, keeping what names a directory.
                      {"copy", "--quiet", "--add-history", "--from", "fake-container-1",
                       "fake-container-2", "/dist", "/abs/x", "/out/"},
                      {"copy", "--quiet", "--add-history", "--from", "nginx:latest",
                       "fake-container-2", "/etc/nginx", "/etc/nginx"},
                      {"copy", "--quiet", "--add-history", "--contextdir", "{ctx}",
                       "fake-container-2", "{ctx}/site.conf", "/etc/"},
                      {"commit", "--rm", "fake-container-2", "kelvo-build:{s}"},
                      {"rm", "fake-container-1"}},
            .events = std::nullopt,
            .outcome = "image cafe01, tags",
        },
        {
            // A registry image named like the stage would be something else entirely.
            .name = "FromAnEarlierStageUsesItsImage",
            .files = {{"Dockerfile",
                       "FROM scratch AS base\nFROM base\nFROM base:1\nCOPY --from=1 /a /a\n"}},
            .configure = unchanged,
            .answers = {},
            .calls = {{"--version"},
                      {"from", "scratch"},
                      {"inspect", "--type", "container", "fake-container-1"},
                      {"commit", "fake-container-1", "kelvo-build-stage-base:{id}"},
                      {"rm", "fake-container-1"},
                      {"from", "kelvo-build-stage-base:{id}"},
                      {"inspect", "--type", "container", "fake-container-2"},
                      // base:1 names an image, not the stage.
                      {"from", "docker.io/library/base:1"},
                      {"inspect", "--type", "container", "fake-container-3"},
                      {"copy", "--quiet", "--add-history", "--from", "fake-container-2",
                       "fake-container-3", "/a", "/a"},
                      {"commit", "--rm", "fake-container-3", "kelvo-build:{s}"},
                      {"rm", "fake-container-2"},
                      {"rmi", "kelvo-build-stage-base:{id}"}},
            .events =
                std::vector<std::string>{
                    "BuildPlanned base=0 -=0 -=1", "StageStarted 0 base scratch", "StageComplete 0",
                    "StageStarted 1 - base", "StageComplete 1", "StageStarted 2 - base:1",
                    R"(InstructionStarted 2 0 Copy(CopyInstruction { sources: ["/a"], destination: "/a", )"
                    R"(from: Some("1"), chown: None, chmod: None, link: false, exclude: [] }))",
                    "InstructionComplete 2 0", "StageComplete 2",
                    "BuildComplete cafe01 kelvo-build:{s}"},
            .outcome = "image cafe01, tags",
        },
    };
}

// A fixture with no state of its own, so that TEST_P can take PipelineCase parameters.
class Pipeline : public testing::TestWithParam<PipelineCase> {};

// Each case gets a fresh harness, so its context, fake answers and recorded calls never mix with
// another case's.
TEST_P(Pipeline, RunsTheExpectedCommandsAndEvents) {
    const PipelineCase& c = GetParam();
    BuildHarness harness;
    // Writing the files into the build context. The map key is the file name, for example
    // Dockerfile or KImagefile.
    for (const auto& [file, text] : c.files) {
        harness.write(file, text);
    }
    // The case's own answers are registered before the shared commit answer. Two cases answer a
    // commit with exit code 125, and they rely on those answers taking over from "commit *".
    for (const Answer& answer : c.answers) {
        harness.fake().answer(answer.pattern, answer.exit_code, answer.out, answer.err);
    }
    // Every commit prints "  cafe01  ". The build trims it to cafe01, which then appears in tag
    // and images calls, in BuildComplete and in the outcome.
    harness.fake().answer(kCommitId.pattern, kCommitId.exit_code, kCommitId.out);

    // The record holds the build result, the buildah argument lists in call order, and the emitted
    // events as text.
    const auto record = harness.build(c.configure);

    // The outcome and the events go through harness.placeholders before comparison, while the
    // calls are compared as recorded.
    EXPECT_EQ(harness.placeholders(test_support::describe(record.result)), c.outcome);
    EXPECT_EQ(record.calls, c.calls);
    // Cases with std::nullopt skip the event check and still compare calls and outcome. An empty
    // vector instead requires that no events come before BuildFailed.
    if (c.events) {
        // A failed build closes with its error, once its clean-up is done.
        std::vector<std::string> expected = *c.events;
        // The failure line is built from c.outcome, the same text the result was compared against,
        // so a failing build's last event must carry its whole error message.
        if (!record.result) {
            expected.push_back("BuildFailed " + c.outcome);
        }
        std::vector<std::string> events;
        for (const std::string& event : record.events) {
            events.push_back(harness.placeholders(event));
        }
        EXPECT_EQ(events, expected);
    }
    // Applies to every case, but only PushTwoTagsWithCredentialsAfterCleanUp sets the password
    // "s3cret". Any argument containing it fails the test.
    for (const Argv& argv : record.calls) {
        for (const std::string& arg : argv) {
            EXPECT_EQ(arg.find("s3cret"), std::string::npos) << "password on a command line";
        }
    }
}

// gtest test names allow only letters, digits and underscores, which is why case names are written
// as single CamelCase words.
INSTANTIATE_TEST_SUITE_P(Builds, Pipeline, testing::ValuesIn(pipeline_cases()),
                         [](const auto& info) { return info.param.name; });

// Builds kTwoStages directly through ImageBuilder::create, without harness.build, so the test can
// attach its own event channel.
TEST(PipelineEvents, ADroppedReceiverDoesNotStopTheBuild) {
    BuildHarness harness;
    harness.write("Dockerfile", kTwoStages);
    auto created = ImageBuilder::create(harness.context());
    ASSERT_TRUE(created) << created.error().message();
    // The receiver is moved into a block-local variable and destroyed at once. Every event the
    // build sends therefore goes to a channel with no reader.
    auto [sender, receiver] = platform::make_channel<BuildEvent>();
    { auto dropped = std::move(receiver); }
    auto result = std::move(*created).event_sender(std::move(sender)).tag("a:1").build();
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->tags, std::vector<std::string>{"a:1"});
    // 10 calls: the five of kFirstStageCalls, then from scratch, inspect, copy --from, commit with
    // a:1, and rm of fake-container-1. That is the TwoStages case without its second tag.
    EXPECT_EQ(harness.calls().size(), 10u);
}

}  // namespace
}  // namespace kelvo::builder
