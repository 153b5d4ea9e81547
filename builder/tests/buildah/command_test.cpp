/*
 * Tests BuildahCommand, whose static constructors turn build instructions into buildah argument
 * vectors without running anything. Each constructor yields program "buildah", an args vector and
 * an empty env. to_command_string and debug_text render a command for logs: they quote only where
 * needed and mask the password in --creds. The expected vectors are compared whole, which pins
 * down the order of flags, the container name and the "--" separator.
 */
#include "kelvo/builder/buildah/command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder::buildah {
namespace {

using Argv = std::vector<std::string>;

// One parameter row: its gtest name, the command the constructor built and the exact argument
// vector expected.
struct ConstructorCase {
    const char* name;
    BuildahCommand command;
    Argv args;
};

class Constructors : public testing::TestWithParam<ConstructorCase> {};

// Constructors never fill env; variables for a run step travel as --env flags in args instead.
TEST_P(Constructors, GiveTheArgumentVector) {
    EXPECT_EQ(GetParam().command.program, "buildah");
    EXPECT_EQ(GetParam().command.args, GetParam().args);
    EXPECT_TRUE(GetParam().command.env.empty());
}

// Fills only command and mounts, so network and the other fields keep their defaults and the mount
// case shows no --network flag.
RunInstruction run_with(ShellOrExec command, std::vector<RunMount> mounts) {
    return RunInstruction{.command = std::move(command), .mounts = std::move(mounts)};
}

// Only run with a RunInstruction adds --add-history, and its options (env, network, mounts) come
// before the container name. The stage shell prefix passed to run wraps only the Shell form: Exec
// runs its words directly. A Tmpfs size is written as tmpfs-size. copy_directory joins each listed
// file to the directory, and with no files copies the directory itself. commit adds --format and
// --squash only when asked. config adds --add-history only in its list form with true. Each case
// name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Constructors,
    testing::Values(
        ConstructorCase{"Subcommand", BuildahCommand::subcommand("images"), {"images"}},
        ConstructorCase{"From",
                        BuildahCommand::from("docker.io/library/alpine:3"),
                        {"from", "docker.io/library/alpine:3"}},
        ConstructorCase{"RunShell",
                        BuildahCommand::run_shell("c1", "npm ci"),
                        {"run", "c1", "--", "/bin/sh", "-c", "npm ci"}},
        ConstructorCase{"RunExec",
                        BuildahCommand::run_exec("c1", {"go", "build", "./..."}),
                        {"run", "c1", "--", "go", "build", "./..."}},
        ConstructorCase{
            "RunWithMounts",
            BuildahCommand::run("c1",
                                run_with(ShellOrExec::Shell{"npm ci"},
                                         {RunMount::Cache{.target = "/root/.npm"},
                                          RunMount::Tmpfs{.target = "/tmp", .size = 1024}}),
                                {"/bin/sh", "-c"}, {}),
            {"run", "--add-history", "--mount=type=cache,target=/root/.npm",
             "--mount=type=tmpfs,target=/tmp,tmpfs-size=1024", "c1", "--", "/bin/sh", "-c",
             "npm ci"}},
        ConstructorCase{
            "RunExecWithEnvAndNetwork",
            BuildahCommand::run("c1",
                                RunInstruction{.command = ShellOrExec::Exec{{"make", "all"}},
                                               .network = RunNetwork::None},
                                {"/bin/sh", "-c"}, {{"A", "1"}, {"B", "two words"}}),
            {"run", "--add-history", "--env", "A=1", "--env", "B=two words", "--network", "none",
             "c1", "--", "make", "all"}},
        ConstructorCase{"RunShellThroughTheStageShell",
                        BuildahCommand::run("c1",
                                            RunInstruction{.command = ShellOrExec::Shell{"x y"},
                                                           .network = RunNetwork::Host},
                                            {"/bin/bash", "-euo", "pipefail", "-c"}, {}),
                        {"run", "--add-history", "--network", "host", "c1", "--", "/bin/bash",
                         "-euo", "pipefail", "-c", "x y"}},
        ConstructorCase{"ConfigSeveralOptions",
                        BuildahCommand::config("c1", {{"--env", "A=1"}, {"--env", "B=2"}}, true),
                        {"config", "--add-history", "--env", "A=1", "--env", "B=2", "c1"}},
        ConstructorCase{"CopyDirectory",
                        BuildahCommand::copy_directory("c1", "/s/heredoc", {"a.txt", "b"}, "/etc/",
                                                       "1:1", std::nullopt),
                        {"copy", "--quiet", "--chown", "1:1", "--contextdir", "/s/heredoc", "c1",
                         "/s/heredoc/a.txt", "/s/heredoc/b", "/etc/"}},
        ConstructorCase{"CopyEmptyDirectory",
                        BuildahCommand::copy_directory("c1", "/s/empty", {}, "/app"),
                        {"copy", "--quiet", "--contextdir", "/s/empty", "c1", "/s/empty", "/app"}},
        ConstructorCase{"ConfigOneOption",
                        BuildahCommand::config("c1", "--user", "node"),
                        {"config", "--user", "node", "c1"}},
        ConstructorCase{"CommitPlain",
                        BuildahCommand::commit("c1", "app:1", std::nullopt, false),
                        {"commit", "c1", "app:1"}},
        ConstructorCase{"CommitFormatSquash",
                        BuildahCommand::commit("c1", "app:1", "docker", true),
                        {"commit", "--format", "docker", "--squash", "c1", "app:1"}},
        ConstructorCase{
            "Tag", BuildahCommand::tag("sha256:ab", "app:2"), {"tag", "sha256:ab", "app:2"}},
        ConstructorCase{"Rm", BuildahCommand::rm("c1"), {"rm", "c1"}},
        ConstructorCase{
            "Rmi", BuildahCommand::rmi("kelvo-build-stage-0"), {"rmi", "kelvo-build-stage-0"}},
        ConstructorCase{"PushWithoutCredentials",
                        BuildahCommand::push("registry.example.com/app:1"),
                        {"push", "registry.example.com/app:1"}}),
    [](const auto& info) { return info.param.name; });

// COPY and ADD from the build context carry --contextdir and take their sources as paths under
// it, so buildah confines them to the context whatever our working directory is. An absolute
// source is a path in the context, never one of the host.
TEST(CopyAndAdd, ReadSourcesFromTheBuildContext) {
    // --ignorefile appears only when an ignore path is passed, and each source is joined to the
    // context: "a.txt" becomes "/ctx/a.txt".
    const CopyInstruction plain{.sources = {"a.txt", "src/"}, .destination = "/app/"};
    EXPECT_EQ(BuildahCommand::copy("c1", plain, "/ctx", "/ctx/.dockerignore").args,
              (Argv{"copy", "--quiet", "--add-history", "--contextdir", "/ctx", "--ignorefile",
                    "/ctx/.dockerignore", "c1", "/ctx/a.txt", "/ctx/src/", "/app/"}));

    // A leading slash is dropped before joining, so "/abs/x" becomes "/ctx/abs/x". A trailing
    // slash on the context does not double, so "y" becomes "/ctx/y". --chown and --chmod come
    // before --contextdir.
    const CopyInstruction owned{
        .sources = {"/abs/x", "y"}, .destination = ".", .chown = "1000:1000", .chmod = "0644"};
    EXPECT_EQ(BuildahCommand::copy("c1", owned, "/ctx/").args,
              (Argv{"copy", "--quiet", "--add-history", "--chown", "1000:1000", "--chmod", "0644",
                    "--contextdir", "/ctx/", "c1", "/ctx/abs/x", "/ctx/y", "."}));

    // Sources that look remote (http and https URLs, the git address) pass through unchanged. Only
    // "local.tar" is joined to the context.
    const AddInstruction add{
        .sources = {"https://example.com/a.tgz", "http://h/b", "git@host:r.git", "local.tar"},
        .destination = "/opt",
        .chown = "app",
        .checksum = "sha256:00",
        .keep_git_dir = true};
    EXPECT_EQ(BuildahCommand::add("c1", add, "/ctx").args,
              (Argv{"add", "--quiet", "--add-history", "--chown", "app", "--contextdir", "/ctx",
                    "c1", "https://example.com/a.tgz", "http://h/b", "git@host:r.git",
                    "/ctx/local.tar", "/opt"}));
}

// With from set, the sources are paths inside the named stage: there is no --contextdir and no
// joining, so "/out/app" and "lib" stay as written.
TEST(CopyAndAdd, CopyFromAStageKeepsItsPaths) {
    const CopyInstruction copy{.sources = {"/out/app", "lib"},
                               .destination = "/usr/bin/",
                               .from = "kelvo-build-stage-builder",
                               .chmod = "755",
                               .link = true,
                               .exclude = {"*.md"}};
    EXPECT_EQ(BuildahCommand::copy("c1", copy, "/ctx").args,
              (Argv{"copy", "--quiet", "--add-history", "--from", "kelvo-build-stage-builder",
                    "--chmod", "755", "c1", "/out/app", "lib", "/usr/bin/"}));
}

// A relative context is resolved against the current directory when copy is called, both for
// --contextdir and for each joined source.
TEST(CopyAndAdd, RelativeContextIsMadeAbsolute) {
    const CopyInstruction copy{.sources = {"a"}, .destination = "/"};
    const std::string root = (std::filesystem::current_path() / "ctx").string();
    EXPECT_EQ(
        BuildahCommand::copy("c1", copy, "ctx").args,
        (Argv{"copy", "--quiet", "--add-history", "--contextdir", root, "c1", root + "/a", "/"}));
}

// Pairs an argument vector with the exact line to_command_string must render for it.
struct LineCase {
    Argv args;
    std::string line;
};

// A blank triggers quoting, and a double quote inside is escaped with a backslash. A lone
// backslash neither triggers quoting nor gets escaped, even inside quotes. An empty vector renders
// just the program name.
TEST(ToCommandString, QuotesOnlyArgumentsWithBlanksOrQuotes) {
    const std::vector<LineCase> cases = {
        {{"run", "c1", "--", "/bin/sh", "-c", "npm ci"},
         R"(buildah run c1 -- /bin/sh -c "npm ci")"},
        {{"config", "--cmd", R"(["node", "index.js"])", "c1"},
         R"(buildah config --cmd "[\"node\", \"index.js\"]" c1)"},
        {{"run", "c1", "--", R"(C:\dir\file)"}, R"(buildah run c1 -- C:\dir\file)"},
        {{"run", "c1", "--", "say", R"(a "b" \c)"}, R"(buildah run c1 -- say "a \"b\" \c")"},
        {{}, "buildah"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ((BuildahCommand{.args = c.args}.to_command_string()), c.line);
    }
}

// A password must never reach a log line or an error message.
TEST(ToCommandString, MasksTheCredentialsPassword) {
    // Everything after the first colon of a --creds value becomes ***, whether the value is a
    // separate argument or written as --creds=. "bob:pa:ss" becomes "bob:***", so the split is at
    // the first colon. The first case comes out unquoted, so masking happens before quoting is
    // decided. A value without a colon is left as it is.
    const std::vector<LineCase> cases = {
        {{"push", "--creds", "bob:hunter2 secret", "app:1"}, "buildah push --creds bob:*** app:1"},
        {{"push", "app:1", "--creds", "bob:pa:ss"}, "buildah push app:1 --creds bob:***"},
        {{"push", "--creds=bob:hunter2", "app:1"}, "buildah push --creds=bob:*** app:1"},
        {{"push", "--creds", "bob", "app:1"}, "buildah push --creds bob app:1"},
    };
    for (const LineCase& c : cases) {
        const BuildahCommand command{.args = c.args};
        EXPECT_EQ(command.to_command_string(), c.line);
        // debug_text lists every argument on its own, so it is checked separately for both
        // secrets.
        EXPECT_EQ(debug_text(command).find("hunter2"), std::string::npos) << debug_text(command);
        EXPECT_EQ(debug_text(command).find("pa:ss"), std::string::npos) << debug_text(command);
    }
}

// The record form shows program, the args as a quoted list and env as a map. Quotes inside an
// argument are escaped, and --creds is masked here as well.
TEST(DebugText, IsTheRecordForm) {
    EXPECT_EQ(debug_text(BuildahCommand::from("alpine")),
              R"(BuildahCommand { program: "buildah", args: ["from", "alpine"], env: {} })");
    const BuildahCommand command{.args = {"push", "--creds", "bob:hunter2", "a \"b\""},
                                 .env = {{"BUILDAH_ISOLATION", "chroot"}}};
    EXPECT_EQ(debug_text(command),
              R"(BuildahCommand { program: "buildah", args: ["push", "--creds", "bob:***", )"
              R"("a \"b\""], env: {"BUILDAH_ISOLATION": "chroot"} })");
}

}  // namespace
}  // namespace kelvo::builder::buildah
