/*
 * Tests for starting child processes through `Subprocess::spawn` and reading them back in two
 * ways: `collect`, which returns the whole of stdout, stderr and the exit code, and `stream`,
 * which hands over each line as it arrives. The cases cover exit codes (a child killed by a signal
 * reports -1), how lines are split, errno values when a start fails, how the environment is
 * merged, the stdin modes, which descriptors and signal settings the child inherits, and killing
 * on drop. Each helper moves the spawned process into its single consuming call, so a process is
 * read only once.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <kelvo/platform/subprocess.hpp>
#include <string>
#include <vector>

namespace kelvo::platform {
namespace {

// Runs the script as the one argument of `sh -c`, so `$$` in it is the shell's own pid.
Command sh(std::string script) {
    return Command{.program = "sh", .args = {"-c", std::move(script)}};
}

// Reports a failed spawn or a failed read through the error's `describe` text, then moves the
// process into `collect`, which waits for both streams and the exit code.
CollectedOutput collect(const Command& command) {
    auto process = Subprocess::spawn(command);
    EXPECT_TRUE(process) << process.error().describe();
    auto output = std::move(*process).collect();
    EXPECT_TRUE(output) << output.error().describe();
    return *output;
}

// The lines of each stream in the order they arrived, with their line endings removed, as the
// cases below show.
struct Streamed {
    std::vector<std::string> out;
    std::vector<std::string> err;
    int exit_code = 0;
};

// The single `on_line` handler routes each line by its `OutputStream`; the value `stream` returns
// is the exit code.
Streamed stream(const Command& command) {
    Streamed result;
    auto process = Subprocess::spawn(command);
    EXPECT_TRUE(process) << process.error().describe();
    LineHandlers handlers{
        .on_line =
            [&](OutputStream stream, std::string_view line) {
                (stream == OutputStream::Stdout ? result.out : result.err).emplace_back(line);
            },
    };
    auto code = std::move(*process).stream(handlers);
    EXPECT_TRUE(code) << code.error().describe();
    result.exit_code = *code;
    return result;
}

// `collect` keeps the bytes as written, so stderr without a final newline comes back as plain
// "err".
TEST(Subprocess, CollectsBothStreamsAndTheExitCode) {
    const CollectedOutput output = collect(sh("printf 'out\\n'; printf 'err' >&2; exit 3"));
    EXPECT_EQ(output.out, "out\n");
    EXPECT_EQ(output.err, "err");
    EXPECT_EQ(output.exit_code, 3);
}

// `kill $$` ends the shell itself, so both reading paths must report -1 rather than a signal
// number, even after "before" was already printed.
TEST(Subprocess, EndedBySignalGivesMinusOne) {
    EXPECT_EQ(collect(sh("kill -9 $$")).exit_code, -1);
    EXPECT_EQ(stream(sh("echo before; kill -TERM $$")).exit_code, -1);
}

struct LineCase {
    const char* name;
    std::string script;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

class StreamedLines : public testing::TestWithParam<LineCase> {};

TEST_P(StreamedLines, SplitAsWritten) {
    const Streamed result = stream(sh(GetParam().script));
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exit_code, 0);
}

// Two of these cases target the read buffer. With 8191 'a' bytes, the CR sits at offset 8191 and
// the LF at 8192, so a read of 8192 bytes ends between them and the CR must still be dropped. The
// 20000-byte line spans several such reads but must arrive as one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedLines,
    testing::Values(
        LineCase{"BothStreams",
                 "echo o1; echo e1 >&2; echo o2; echo e2 >&2",
                 {"o1", "o2"},
                 {"e1", "e2"}},
        LineCase{
            "CrLfLosesTheCr", "printf 'a\\r\\nb\\r\\n'; printf 'c\\r\\n' >&2", {"a", "b"}, {"c"}},
        LineCase{"LoneCrIsKept", "printf 'a\\rb\\n'", {"a\rb"}, {}},
        LineCase{
            "LastLineWithoutLf", "printf 'a\\nlast'; printf 'tail' >&2", {"a", "last"}, {"tail"}},
        LineCase{"EmptyLinesKept", "printf '\\n\\nx\\n'", {"", "", "x"}, {}},
        LineCase{"NoOutput", "true", {}, {}},
        LineCase{"CrLfAcrossTheReadBuffer",
                 "head -c 8191 /dev/zero | tr '\\0' a; printf '\\r\\nb\\n'",
                 {std::string(8191, 'a'), "b"},
                 {}},
        LineCase{"LineLongerThanTheReadBuffer",
                 "head -c 20000 /dev/zero | tr '\\0' a; echo",
                 {std::string(20000, 'a')},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each stream is checked for completeness and order on its own; how stdout and stderr interleave
// is not checked.
TEST(Subprocess, ManyFastLinesArriveCompleteAndInOrder) {
    const Streamed result = stream(sh("seq 1 100000; seq 1 100000 >&2"));
    ASSERT_EQ(result.out.size(), 100000u);
    ASSERT_EQ(result.err.size(), 100000u);
    for (std::size_t i = 0; i < result.out.size(); ++i) {
        ASSERT_EQ(result.out[i], std::to_string(i + 1)) << "stdout line " << i;
        ASSERT_EQ(result.err[i], std::to_string(i + 1)) << "stderr line " << i;
    }
}

// The cases cover a missing absolute path, a failed PATH lookup, a directory as the program
// (EACCES), a NUL byte inside an argument and '=' inside an environment name (both EINVAL).
TEST(Subprocess, StartFailuresCarryErrno) {
    const struct {
        Command command;
        int code;
    } cases[] = {
        {Command{.program = "/nonexistent/kelvo-test"}, ENOENT},
        {Command{.program = "kelvo-no-such-program-on-path"}, ENOENT},
        {Command{.program = "/"}, EACCES},
        {Command{.program = "echo", .args = {std::string("a\0b", 3)}}, EINVAL},
        {Command{.program = "env", .env = {{"A=B", "c"}}}, EINVAL},
    };
    for (const auto& c : cases) {
        auto process = Subprocess::spawn(c.command);
        ASSERT_FALSE(process) << c.command.program;
        EXPECT_EQ(process.error().code, c.code) << c.command.program;
        EXPECT_FALSE(process.error().message.empty());
    }
    // `describe` is the message followed by "(os error N)"; ENOENT is 2 here.
    EXPECT_EQ(Subprocess::spawn(Command{.program = "/nonexistent"}).error().describe(),
              "No such file or directory (os error 2)");
}

// The variables are set in this process before the spawn so that the child inherits them. `grep
// -c` printing 1 shows that a replaced name appears once and is not duplicated.
TEST(Subprocess, EnvironmentEntriesAddToAndReplaceInherited) {
    ::setenv("KELVO_TEST_REPLACED", "old", 1);
    ::setenv("KELVO_TEST_INHERITED", "kept", 1);
    Command command =
        sh("echo \"$KELVO_TEST_ADDED $KELVO_TEST_REPLACED $KELVO_TEST_INHERITED\"; "
           "env | grep -c '^KELVO_TEST_REPLACED='");
    command.env = {{"KELVO_TEST_ADDED", "new"}, {"KELVO_TEST_REPLACED", "replaced"}};
    EXPECT_EQ(collect(command).out, "new replaced kept\n1\n");
    ::unsetenv("KELVO_TEST_REPLACED");
    ::unsetenv("KELVO_TEST_INHERITED");
}

// Our standard input replaced by a pipe holding "typed", to tell the two modes apart.
class StdinFixture : public testing::Test {
  protected:
    // The write end is closed after "typed" so that `cat` sees end of file. The old stdin is kept
    // with `dup` so TearDown can restore it.
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], "typed", 5), 5);
        ::close(fds[1]);
        saved_stdin_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    void TearDown() override {
        ::dup2(saved_stdin_, STDIN_FILENO);
        ::close(saved_stdin_);
    }

  private:
    // The duplicate of the original stdin, or -1 before SetUp runs.
    int saved_stdin_ = -1;
};

// By default the child's stdin is null, so `cat` ends at once and prints nothing. With Inherit it
// reads the five bytes, and since they have no newline the output is "typedend".
TEST_F(StdinFixture, StdinIsNullUnlessInherited) {
    EXPECT_EQ(collect(sh("cat; echo end")).out, "end\n");
    Command inherit = sh("cat; echo end");
    inherit.stdin_mode = StdinMode::Inherit;
    EXPECT_EQ(collect(inherit).out, "typedend\n");
}

// The descriptor is opened without close-on-exec and SIGPIPE is set to ignored in this process.
// The child must see neither.
TEST(Subprocess, ChildGetsNoInheritableDescriptorsAndDefaultSignals) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    const std::string fd = std::to_string(leaked);
    EXPECT_EQ(collect(sh("[ -e /proc/self/fd/" + fd + " ] && echo leaked || echo clean")).out,
              "clean\n");
    const std::string ignored =
        collect(Command{.program = "sed", .args = {"-n", "s/^SigIgn:\t//p", "/proc/self/status"}})
            .out;
    // SigIgn is a hex mask with bit n-1 for signal n. SIGPIPE is 13, so its bit is 1 << 12, which
    // is 0x1000.
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
    ::signal(SIGPIPE, previous);
    ::close(leaked);
}

// The process goes out of scope without being waited on.
TEST(Subprocess, DroppedWithoutWaitingKillsAndReaps) {
    pid_t pid = -1;
    {
        auto process = Subprocess::spawn(Command{.program = "sleep", .args = {"30"}});
        ASSERT_TRUE(process);
        pid = process->pid();
    }
    // Clearing errno first makes the check read only this call's errno. ECHILD means the pid is no
    // longer a child, so it was killed and reaped. A child still running would instead make
    // `waitpid` return 0.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace kelvo::platform
