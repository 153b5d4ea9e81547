/*
 * Checks summary_text, which prints an Instruction or a RunMount as one line of record text. The
 * line gives the kind, then its fields as name: value, with optional values shown as Some(...) or
 * None and strings quoted with escapes. The parser tests compare against this same text, so a
 * change here changes what they expect. The last test checks that copying an ONBUILD instruction
 * copies the instruction it wraps.
 */
#include "kelvo/builder/dockerfile/summary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder {
namespace {

using namespace std::chrono_literals;
using I = Instruction;

// Only the command is set, so mounts print as [] and network and security print as None.
RunInstruction shell_run(std::string command) {
    return RunInstruction{.command = ShellOrExec::Shell{std::move(command)}};
}

TEST(SummaryTextTest, OneLinePerKind) {
    // The heredocs field appears only when the list is non-empty. Env vars print sorted by key: B
    // is given before A, yet A is printed first. Durations print in seconds, so 1500ms becomes
    // 1.5s. Onbuild prints the inner instruction, not its source text "RUN echo hi". The last
    // Workdir case shows the backslash, the double quote and the newline each escaped.
    const std::vector<std::pair<Instruction, std::string>> cases = {
        {I::Run{shell_run("npm ci")},
         R"(Run(RunInstruction { command: Shell("npm ci"), mounts: [], network: None, security: None }))"},
        {I::Run{RunInstruction{
             .command = ShellOrExec::Exec{{"go", "build"}},
             .mounts = {RunMount::Cache{
                 .target = "/root/.cache", .id = "gb", .sharing = CacheSharing::Shared}}}},
         R"(Run(RunInstruction { command: Exec(["go", "build"]), mounts: [Cache { target: "/root/.cache", id: Some("gb"), sharing: Shared, readonly: false }], network: None, security: None }))"},
        {I::Run{RunInstruction{.command = ShellOrExec::Exec{},
                               .network = RunNetwork::Host,
                               .security = RunSecurity::Insecure}},
         R"(Run(RunInstruction { command: Exec([]), mounts: [], network: Some(Host), security: Some(Insecure) }))"},
        {I::Copy{
             CopyInstruction{.sources = {"a.txt", "b"}, .destination = "./", .from = "builder"}},
         R"(Copy(CopyInstruction { sources: ["a.txt", "b"], destination: "./", from: Some("builder"), chown: None, chmod: None, link: false, exclude: [] }))"},
        {I::Add{AddInstruction{.sources = {"x.tar"}, .destination = "/opt"}},
         R"(Add(AddInstruction { sources: ["x.tar"], destination: "/opt", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false }))"},
        {I::Copy{CopyInstruction{.destination = "/d/",
                                 .heredocs = {{"a.txt", "x $A\n", true}, {"b", "", false}}}},
         R"(Copy(CopyInstruction { sources: [], destination: "/d/", from: None, chown: None, chmod: None, link: false, exclude: [], heredocs: [HeredocFile { name: "a.txt", body: "x $A\n", expand: true }, HeredocFile { name: "b", body: "", expand: false }] }))"},
        {I::Add{AddInstruction{.destination = "/d", .heredocs = {{"EOF", "x\n", true}}}},
         R"(Add(AddInstruction { sources: [], destination: "/d", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false, heredocs: [HeredocFile { name: "EOF", body: "x\n", expand: true }] }))"},
        {I::Env{EnvInstruction{.vars = {{"B", "two words"}, {"A", "1"}}}},
         R"(Env(EnvInstruction { vars: {"A": "1", "B": "two words"} }))"},
        {I::Workdir{"/app"}, R"(Workdir("/app"))"},
        {I::Expose{{"8080", "53/udp", "${PORT}"}}, R"(Expose(["8080", "53/udp", "${PORT}"]))"},
        {I::Label{{{"maintainer", "x"}}}, R"(Label({"maintainer": "x"}))"},
        {I::User{"node"}, R"(User("node"))"},
        {I::Entrypoint{ShellOrExec::Exec{{"/bin/sh", "-c", "run"}}},
         R"(Entrypoint(Exec(["/bin/sh", "-c", "run"])))"},
        {I::Cmd{ShellOrExec::Shell{"node index.js"}}, R"(Cmd(Shell("node index.js")))"},
        {I::Volume{{"/data", "/logs"}}, R"(Volume(["/data", "/logs"]))"},
        {I::Shell{{"/bin/bash", "-c"}}, R"(Shell(["/bin/bash", "-c"]))"},
        {I::Arg{ArgInstruction{.name = "VERSION", .default_value = "1.0"}},
         R"(Arg(ArgInstruction { name: "VERSION", default: Some("1.0") }))"},
        {I::Stopsignal{"SIGTERM"}, R"(Stopsignal("SIGTERM"))"},
        {I::Healthcheck{HealthcheckInstruction::None{}}, "Healthcheck(None)"},
        {I::Healthcheck{
             HealthcheckInstruction::Check{.command = ShellOrExec::Shell{"curl -f localhost"},
                                           .interval = 30s,
                                           .timeout = 1500ms,
                                           .retries = 3}},
         R"(Healthcheck(Check { command: Shell("curl -f localhost"), interval: Some(30s), timeout: Some(1.5s), start_period: None, start_interval: None, retries: Some(3) }))"},
        {I::Onbuild{I{I::Run{shell_run("echo hi")}}, "RUN echo hi"},
         R"(Onbuild(Run(RunInstruction { command: Shell("echo hi"), mounts: [], network: None, security: None })))"},
        {I::Workdir{"C:\\dir \"x\"\n"}, R"(Workdir("C:\\dir \"x\"\n"))"},
    };
    for (const auto& [instruction, expected] : cases) {
        EXPECT_EQ(summary_text(instruction), expected);
    }
}

// Each mount kind has base fields that are always printed. Secret and Ssh without a target print
// it as "". A Cache without sharing prints Locked.
TEST(SummaryTextTest, MountRecords) {
    const std::vector<std::pair<RunMount, std::string>> cases = {
        {RunMount::Cache{.target = "/root/.npm"},
         R"(Cache { target: "/root/.npm", id: None, sharing: Locked, readonly: false })"},
        {RunMount::Bind{.target = "/src", .from = "builder", .readonly = true},
         R"(Bind { target: "/src", source: None, from: Some("builder"), readonly: true })"},
        {RunMount::Tmpfs{.target = "/tmp", .size = 1024},
         R"(Tmpfs { target: "/tmp", size: Some(1024) })"},
        {RunMount::Secret{.id = "tok"}, R"(Secret { target: "", id: "tok", required: false })"},
        {RunMount::Ssh{.required = true}, R"(Ssh { target: "", id: None, required: true })"},
        // Options added later are shown only when given.
        {RunMount::Cache{.target = "/c",
                         .from = "build",
                         .source = "out",
                         .ownership = {.mode = 0755, .uid = 1000, .gid = 0}},
         R"(Cache { target: "/c", id: None, sharing: Locked, readonly: false, from: Some("build"), source: Some("out"), mode: Some(0755), uid: Some(1000), gid: Some(0) })"},
        {RunMount::Secret{.id = "tok", .env = "TOKEN", .ownership = {.mode = 0400}},
         R"(Secret { target: "", id: "tok", required: false, env: Some("TOKEN"), mode: Some(0400) })"},
        {RunMount::Ssh{.ownership = {.gid = 7}},
         R"(Ssh { target: "", id: None, required: false, gid: Some(7) })"},
    };
    for (const auto& [mount, expected] : cases) {
        EXPECT_EQ(summary_text(mount), expected);
    }
}

// The nested instruction of ONBUILD is owned: a copy is independent of its original.
TEST(InstructionTest, OnbuildCopiesAreDeep) {
    // The Onbuild holds its instruction through a pointer, reached by value->kind below.
    Instruction original = I::Onbuild{I{I::User{"root"}}};
    const Instruction copy = original;
    // This changes only the original. If the copy had shared the inner instruction, its summary
    // below would read nobody.
    std::get<I::User>(std::get<I::Onbuild>(original.kind).value->kind).value = "nobody";
    EXPECT_EQ(summary_text(copy), R"(Onbuild(User("root")))");
    EXPECT_EQ(summary_text(original), R"(Onbuild(User("nobody")))");
    // Inequality shows that comparison looks inside the nested instruction, since the two differ
    // only there.
    EXPECT_NE(copy, original);

    Instruction assigned = I::Workdir{"/"};
    // Copy assignment over an instruction of another kind must also take a deep copy of the nested
    // instruction.
    assigned = copy;
    EXPECT_EQ(assigned, copy);
}

}  // namespace
}  // namespace kelvo::builder
