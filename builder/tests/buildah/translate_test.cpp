#include "kelvo/builder/buildah/translate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../support/log_capture.hpp"
#include "kelvo/builder/buildah/exec_form.hpp"

namespace kelvo::builder::buildah {
namespace {

using namespace std::chrono_literals;
using Argv = std::vector<std::string>;

std::vector<Argv> argvs(const Instruction& instruction) {
    std::vector<Argv> result;
    for (const BuildahCommand& command : translate(instruction, "c1", "/ctx")) {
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

TEST_P(Translation, GivesTheCommandsInOrder) {
    EXPECT_EQ(argvs(GetParam().instruction), GetParam().commands);
}

HealthcheckInstruction::Check check(ShellOrExec command) {
    return HealthcheckInstruction::Check{.command = std::move(command)};
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Translation,
    testing::Values(
        TranslationCase{"RunShell",
                        Instruction::Run{{.command = ShellOrExec::Shell{"npm ci"},
                                          .network = RunNetwork::Host,
                                          .security = RunSecurity::Insecure}},
                        {{"run", "c1", "--", "/bin/sh", "-c", "npm ci"}}},
        TranslationCase{"RunExec",
                        Instruction::Run{{.command = ShellOrExec::Exec{{"go", "build"}}}},
                        {{"run", "c1", "--", "go", "build"}}},
        TranslationCase{"RunWithCacheMount",
                        Instruction::Run{{.command = ShellOrExec::Shell{"npm ci"},
                                          .mounts = {RunMount::Cache{.target = "/root/.npm"}}}},
                        {{"run", "--mount=type=cache,target=/root/.npm", "c1", "--", "/bin/sh",
                          "-c", "npm ci"}}},
        TranslationCase{"CopyPlain",
                        Instruction::Copy{{.sources = {"a", "b"}, .destination = "/d"}},
                        {{"copy", "--contextdir", "/ctx", "c1", "/ctx/a", "/ctx/b", "/d"}}},
        TranslationCase{"CopyFromStage",
                        Instruction::Copy{{.sources = {"/app"}, .destination = "/", .from = "0"}},
                        {{"copy", "--from", "0", "c1", "/app", "/"}}},
        TranslationCase{
            "Add",
            Instruction::Add{{.sources = {"x.tar"}, .destination = "/opt", .link = true}},
            {{"add", "--contextdir", "/ctx", "c1", "/ctx/x.tar", "/opt"}}},
        TranslationCase{
            "EnvOnePerVariable",
            Instruction::Env{{.vars = {{"B", "two words"}, {"A", "1"}}}},
            {{"config", "--env", "A=1", "c1"}, {"config", "--env", "B=two words", "c1"}}},
        TranslationCase{"EnvEmpty", Instruction::Env{}, {}},
        TranslationCase{
            "Workdir", Instruction::Workdir{"/app"}, {{"config", "--workingdir", "/app", "c1"}}},
        TranslationCase{"ExposeTcp",
                        Instruction::Expose{{.port = 8080}},
                        {{"config", "--port", "8080/tcp", "c1"}}},
        TranslationCase{"ExposeUdp",
                        Instruction::Expose{{.port = 53, .protocol = ExposeProtocol::Udp}},
                        {{"config", "--port", "53/udp", "c1"}}},
        TranslationCase{"LabelOnePerEntry",
                        Instruction::Label{{{"version", "1"}, {"maintainer", "x"}}},
                        {{"config", "--label", "maintainer=x", "c1"},
                         {"config", "--label", "version=1", "c1"}}},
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
        TranslationCase{"CmdShellIsACommandLine",
                        Instruction::Cmd{ShellOrExec::Shell{R"(echo "hi" \ there)"}},
                        {{"config", "--cmd", R"(/bin/sh -c "echo \"hi\" \\ there")", "c1"}}},
        TranslationCase{"VolumeOnePerPath",
                        Instruction::Volume{{"/data", "/logs", "/cache"}},
                        {{"config", "--volume", "/data", "c1"},
                         {"config", "--volume", "/logs", "c1"},
                         {"config", "--volume", "/cache", "c1"}}},
        TranslationCase{"Shell",
                        Instruction::Shell{{"/bin/bash", "-c"}},
                        {{"config", "--shell", R"(["/bin/bash", "-c"])", "c1"}}},
        TranslationCase{"Arg", Instruction::Arg{{.name = "V", .default_value = "1"}}, {}},
        TranslationCase{"Stopsignal",
                        Instruction::Stopsignal{"SIGTERM"},
                        {{"config", "--stop-signal", "SIGTERM", "c1"}}},
        TranslationCase{"HealthcheckNone",
                        Instruction::Healthcheck{HealthcheckInstruction::None{}},
                        {{"config", "--healthcheck", "NONE", "c1"}}},
        TranslationCase{
            "HealthcheckShellWithTimings",
            Instruction::Healthcheck{HealthcheckInstruction::Check{
                .command = ShellOrExec::Shell{"curl -f localhost"}, .interval = 30s, .retries = 3}},
            {{"config", "--healthcheck", "CMD curl -f localhost", "--healthcheck-interval", "30s",
              "--healthcheck-retries", "3", "c1"}}},
        TranslationCase{"HealthcheckWholeSecondsOnly",
                        Instruction::Healthcheck{HealthcheckInstruction::Check{
                            .command = ShellOrExec::Exec{{"check", "--quiet \"x\""}},
                            .interval = 90s,
                            .timeout = 1500ms,
                            .start_period = 500ms,
                            .start_interval = 5s}},
                        {{"config", "--healthcheck", R"(CMD ["check", "--quiet \"x\""])",
                          "--healthcheck-interval", "90s", "--healthcheck-timeout", "1s",
                          "--healthcheck-start-period", "0s", "c1"}}},
        TranslationCase{
            "HealthcheckShellKeepsQuotes",
            Instruction::Healthcheck{check(ShellOrExec::Shell{R"x(test "$(x)" = ok)x"})},
            {{"config", "--healthcheck", R"x(CMD test "$(x)" = ok)x", "c1"}}}),
    [](const auto& info) { return info.param.name; });

TEST(Translation, OnbuildIsSkippedWithAWarning) {
    test_support::LogCapture log;
    const Instruction onbuild =
        Instruction::Onbuild{Instruction(Instruction::Run{{.command = ShellOrExec::Shell{"x"}}})};
    EXPECT_TRUE(argvs(onbuild).empty());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"WARN kelvo_builder::buildah: ONBUILD instruction "
                                       "not supported in buildah conversion"});
}

TEST(ExecForm, EscapesForJson) {
    EXPECT_EQ(exec_form(std::vector<std::string>{}), "[]");
    EXPECT_EQ(exec_form(std::vector<std::string>{"a\\b", "\"q\"", "l1\nl2\r\t", "é"}),
              R"(["a\\b", "\"q\"", "l1\nl2\r\t", "é"])");
    // A raw control character would make buildah take the array for a shell command line.
    EXPECT_EQ(json_escape("\x1b[0m\x01"), R"(\u001b[0m\u0001)");
}

}  // namespace
}  // namespace kelvo::builder::buildah
