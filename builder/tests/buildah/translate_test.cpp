/*
 * Tests translate, which turns one parsed instruction and a TranslationContext (container, build
 * context directory, stage shell, scratch directory) into an ordered list of buildah commands. The
 * argvs helper checks that each command runs buildah with no extra environment and compares only
 * the argument vectors. Shell forms are wrapped in the stage shell, config values are written as
 * JSON arrays or shell-quoted words, and RUN options that buildah run cannot express come back as
 * named errors. exec_form, the JSON array writer, is tested on its own.
 */
#include "kelvo/builder/buildah/translate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kelvo/builder/buildah/exec_form.hpp"

namespace kelvo::builder::buildah {
namespace {

using namespace std::chrono_literals;
using Argv = std::vector<std::string>;

std::vector<Argv> argvs(const Instruction& instruction,
                        std::vector<std::string> shell = kDefaultShell) {
    // The scratch directory /s holds heredoc bodies, which are copied from /s/heredoc.
    const TranslationContext context{
        .container = "c1", .context = "/ctx", .shell = std::move(shell), .scratch = "/s"};
    std::vector<Argv> result;
    auto commands = translate(instruction, context);
    // On failure the test is marked failed and value_or yields an empty list, so the comparison
    // that follows reports the difference too.
    EXPECT_TRUE(commands) << commands.error().message();
    for (const BuildahCommand& command : commands.value_or(std::vector<BuildahCommand>{})) {
        EXPECT_EQ(command.program, "buildah");
        EXPECT_TRUE(command.env.empty());
        result.push_back(command.args);
    }
    return result;
}

struct TranslationCase {
    const char* name;
    Instruction instruction;
    std::vector<Argv> commands;
};

class Translation : public testing::TestWithParam<TranslationCase> {};

// Here the default shell is /bin/sh -c.
TEST_P(Translation, GivesTheCommandsInOrder) {
    EXPECT_EQ(argvs(GetParam().instruction), GetParam().commands);
}

// Copy sources get the context directory as a prefix, except those copied --from another stage.
// Heredoc files are copied first, without --add-history. Env and label pairs come out A before B
// and maintainer before version, while ports and volumes keep their written order. Dollars in env
// values are doubled and the log level is lowered. ARG and an empty ENV give no command. A health
// check writes every timing, with 0s and 0 retries where none is set, keeps 1500ms and 1ns exact,
// and does not write start_interval. An ONBUILD trigger is wrapped in double quotes with its inner
// quotes doubled.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Translation,
    testing::Values(
        TranslationCase{
            "RunShell",
            Instruction::Run{{.command = ShellOrExec::Shell{"npm ci"},
                              .network = RunNetwork::Host,
                              .security = RunSecurity::Sandbox}},
            {{"run", "--add-history", "--network", "host", "c1", "--", "/bin/sh", "-c", "npm ci"}}},
        TranslationCase{"RunExec",
                        Instruction::Run{{.command = ShellOrExec::Exec{{"go", "build"}}}},
                        {{"run", "--add-history", "c1", "--", "go", "build"}}},
        TranslationCase{"RunWithCacheMount",
                        Instruction::Run{{.command = ShellOrExec::Shell{"npm ci"},
                                          .mounts = {RunMount::Cache{.target = "/root/.npm"}}}},
                        {{"run", "--add-history", "--mount=type=cache,target=/root/.npm", "c1",
                          "--", "/bin/sh", "-c", "npm ci"}}},
        TranslationCase{"CopyPlain",
                        Instruction::Copy{{.sources = {"a", "b"}, .destination = "/d"}},
                        {{"copy", "--quiet", "--add-history", "--contextdir", "/ctx", "c1",
                          "/ctx/a", "/ctx/b", "/d"}}},
        TranslationCase{"CopyFromStage",
                        Instruction::Copy{{.sources = {"/app"}, .destination = "/", .from = "0"}},
                        {{"copy", "--quiet", "--add-history", "--from", "0", "c1", "/app", "/"}}},
        TranslationCase{"CopyHeredocsThenSources",
                        Instruction::Copy{{.sources = {"a"},
                                           .destination = "/etc/",
                                           .chmod = "600",
                                           .heredocs = {{"x.conf", "x\n", true}}}},
                        {{"copy", "--quiet", "--chmod", "600", "--contextdir", "/s/heredoc", "c1",
                          "/s/heredoc/x.conf", "/etc/"},
                         {"copy", "--quiet", "--add-history", "--chmod", "600", "--contextdir",
                          "/ctx", "c1", "/ctx/a", "/etc/"}}},
        TranslationCase{
            "Add",
            Instruction::Add{{.sources = {"x.tar"}, .destination = "/opt", .link = true}},
            {{"add", "--quiet", "--add-history", "--contextdir", "/ctx", "c1", "/ctx/x.tar",
              "/opt"}}},
        TranslationCase{
            "EnvInOneCall",
            Instruction::Env{{.vars = {{"B", "two words"}, {"A", "1"}}}},
            {{"config", "--add-history", "--env", "A=1", "--env", "B=two words", "c1"}}},
        // Fault held down: buildah config expands $NAME in --env values once more, so a
        // literal "$A" became the value of A, or "A" when A was unset.
        TranslationCase{
            "EnvDollarsStayDollars",
            Instruction::Env{{.vars = {{"LITERAL", "$A ${B}"}}}},
            {{"--log-level=fatal", "config", "--add-history", "--env", "LITERAL=$$A $${B}", "c1"}}},
        TranslationCase{"EnvEmpty", Instruction::Env{}, {}},
        // The directory is the pipeline's to make, together with the next steps' needs.
        TranslationCase{
            "WorkdirSet", Instruction::Workdir{"/app"}, {{"config", "--workingdir", "/app", "c1"}}},
        TranslationCase{"ExposeEveryPortInOneCall",
                        Instruction::Expose{{"8080/tcp", "53/udp"}},
                        {{"config", "--port", "8080/tcp", "--port", "53/udp", "c1"}}},
        TranslationCase{"LabelsInOneCall",
                        Instruction::Label{{{"version", "1"}, {"maintainer", "x"}}},
                        {{"config", "--label", "maintainer=x", "--label", "version=1", "c1"}}},
        TranslationCase{
            "User", Instruction::User{"node:node"}, {{"config", "--user", "node:node", "c1"}}},
        TranslationCase{"EntrypointExec",
                        Instruction::Entrypoint{ShellOrExec::Exec{{"/bin/app", "--serve"}}},
                        {{"config", "--entrypoint", R"(["/bin/app", "--serve"])", "c1"}}},
        TranslationCase{"EntrypointShellIsJson",
                        Instruction::Entrypoint{ShellOrExec::Shell{R"(run "x")"}},
                        {{"config", "--entrypoint", R"(["/bin/sh", "-c", "run \"x\""])", "c1"}}},
        TranslationCase{"CmdExec",
                        Instruction::Cmd{ShellOrExec::Exec{{"node", "index.js"}}},
                        {{"config", "--cmd", R"(["node", "index.js"])", "c1"}}},
        // Fault held down: a command line was split into words by buildah, so quotes and
        // backslashes changed on the way.
        TranslationCase{"CmdShellIsJsonToo",
                        Instruction::Cmd{ShellOrExec::Shell{R"(echo "hi" \ $x)"}},
                        {{"config", "--cmd", R"(["/bin/sh", "-c", "echo \"hi\" \\ $x"])", "c1"}}},
        TranslationCase{
            "VolumesInOneCall",
            Instruction::Volume{{"/data", "/logs", "/cache"}},
            {{"config", "--volume", "/data", "--volume", "/logs", "--volume", "/cache", "c1"}}},
        // Fault held down: buildah splits --shell into shell words, so JSON came out as
        // ["[/bin/sh,", "-ec]"].
        TranslationCase{"ShellAsQuotedWords",
                        Instruction::Shell{{"/bin/bash", "-c", "it's"}},
                        {{"config", "--shell", R"('/bin/bash' '-c' 'it'\''s')", "c1"}}},
        TranslationCase{"Arg", Instruction::Arg{{.name = "V", .default_value = "1"}}, {}},
        TranslationCase{"Stopsignal",
                        Instruction::Stopsignal{"SIGTERM"},
                        {{"config", "--stop-signal", "SIGTERM", "c1"}}},
        TranslationCase{"Maintainer",
                        Instruction::Maintainer{"me <me@example.com>"},
                        {{"config", "--author", "me <me@example.com>", "c1"}}},
        TranslationCase{"OnbuildTriggerQuotedForCommas",
                        Instruction::Onbuild{
                            Instruction(Instruction::Run{{.command = ShellOrExec::Shell{"x"}}}),
                            R"(RUN echo a,"b")"},
                        {{"config", "--onbuild", R"("RUN echo a,""b""")", "c1"}}},
        TranslationCase{"HealthcheckNone",
                        Instruction::Healthcheck{HealthcheckInstruction::None{}},
                        {{"config", "--healthcheck", "NONE", "c1"}}},
        // Every timing is written: buildah puts its own defaults in place of a missing one.
        TranslationCase{"HealthcheckShellWithTimings",
                        Instruction::Healthcheck{HealthcheckInstruction::Check{
                            .command = ShellOrExec::Shell{"curl -f localhost || exit 1"},
                            .interval = 30s,
                            .retries = 3}},
                        {{"config", "--healthcheck", "CMD-SHELL 'curl -f localhost || exit 1'",
                          "--healthcheck-interval", "30s", "--healthcheck-timeout", "0s",
                          "--healthcheck-start-period", "0s", "--healthcheck-retries", "3", "c1"}}},
        TranslationCase{
            "HealthcheckExactTimings",
            Instruction::Healthcheck{HealthcheckInstruction::Check{
                .command = ShellOrExec::Exec{{"check", "--quiet 'x'"}},
                .interval = 90s,
                .timeout = 1500ms,
                .start_period = 1ns,
                .start_interval = 5s}},
            {{"config", "--healthcheck", R"(CMD 'check' '--quiet '\''x'\''')",
              "--healthcheck-interval", "90s", "--healthcheck-timeout", "1500ms",
              "--healthcheck-start-period", "1ns", "--healthcheck-retries", "0", "c1"}}}),
    [](const auto& info) { return info.param.name; });

// The stage shell takes the place of /bin/sh -c both in a RUN argv and inside the JSON of CMD.
TEST(Translation, ShellFormsRunThroughTheStageShell) {
    const std::vector<std::string> shell = {"/bin/ash", "-eo", "pipefail", "-c"};
    EXPECT_EQ(argvs(Instruction::Run{{.command = ShellOrExec::Shell{"a | b"}}}, shell),
              (std::vector<Argv>{{"run", "--add-history", "c1", "--", "/bin/ash", "-eo", "pipefail",
                                  "-c", "a | b"}}));
    EXPECT_EQ(argvs(Instruction::Cmd{ShellOrExec::Shell{"serve"}}, shell),
              (std::vector<Argv>{
                  {"config", "--cmd", R"(["/bin/ash", "-eo", "pipefail", "-c", "serve"])", "c1"}}));
}

// A sandbox security setting is accepted and writes no flag, as RunShell shows, while secret and
// ssh mounts and insecure security are refused with messages that name the instruction and the
// option.
TEST(Translation, WhatBuildahRunCannotProvideIsRefusedByName) {
    const TranslationContext context{.container = "c1", .context = "/ctx"};
    // An empty string means the instruction was accepted.
    const auto refused = [&](RunInstruction run) {
        auto commands = translate(Instruction::Run{std::move(run)}, context);
        return commands ? std::string() : commands.error().message();
    };
    EXPECT_EQ(refused({.mounts = {RunMount::Secret{.id = "tok"}}}),
              "Invalid instruction 'RUN': --mount=type=secret is not supported by buildah run");
    EXPECT_EQ(refused({.mounts = {RunMount::Ssh{}}}),
              "Invalid instruction 'RUN': --mount=type=ssh is not supported by buildah run");
    EXPECT_EQ(refused({.security = RunSecurity::Insecure}),
              "Invalid instruction 'RUN': --security=insecure is not supported by buildah run");
}

TEST(ExecForm, EscapesForJson) {
    EXPECT_EQ(exec_form(std::vector<std::string>{}), "[]");
    EXPECT_EQ(exec_form(std::vector<std::string>{"a\\b", "\"q\"", "l1\nl2\r\t", "é"}),
              R"(["a\\b", "\"q\"", "l1\nl2\r\t", "é"])");
    // A raw control character would make buildah take the array for a shell command line.
    EXPECT_EQ(exec_form(std::vector<std::string>{"\x1b[0m\x01"}), R"(["\u001b[0m\u0001"])");
}

}  // namespace
}  // namespace kelvo::builder::buildah
