/*
 * Tests BuildahExecutor with /bin/sh or a small script standing in for buildah, so each command's
 * args become that program's arguments. execute collects both streams and the exit code.
 * execute_checked also turns a non-zero exit into a BuildahExecution error. execute_streaming
 * sends each line as an Output event through an optional channel and keeps only a bounded tail of
 * standard error. The remaining tests cover environment merging, Go garbage-collection defaults,
 * standard input, storage options, cancellation through a stop token, spawn failures and the log
 * lines each call writes.
 */
#include "kelvo/builder/buildah/executor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <kelvo/platform/subprocess.hpp>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../support/log_capture.hpp"
#include "../support/temp_dir.hpp"

namespace kelvo::builder {

// These PrintTo overloads let gtest show failing values readably instead of as raw bytes. gtest
// finds them by argument-dependent lookup, so each must sit in its type's namespace.
void PrintTo(const Output& output, std::ostream* os) {
    *os << (output.is_stderr ? "err(" : "out(") << testing::PrintToString(output.line) << ")";
}

namespace buildah {

void PrintTo(const CommandOutput& output, std::ostream* os) {
    *os << "{stdout " << testing::PrintToString(output.stdout_text) << ", stderr "
        << testing::PrintToString(output.stderr_text) << ", exit " << output.exit_code << "}";
}

void PrintTo(const StreamedOutput& output, std::ostream* os) {
    *os << "{stderr " << testing::PrintToString(output.stderr_text) << ", exit " << output.exit_code
        << "}";
}

namespace {

// /bin/sh stands in for buildah: the command's arguments become `sh -c script`.
const BuildahExecutor kShell{.buildah_path = "/bin/sh"};

// With the executor running /bin/sh, "-c text" makes the shell run text as a script.
BuildahCommand script(std::string text) {
    return BuildahCommand{.args = {"-c", std::move(text)}};
}

struct Streamed {
    StreamedOutput output;
    std::vector<Output> events;
};

// The receiver is drained only after execute_streaming returns, and try_recv ends the loop once
// the channel is empty. std::get assumes every event is an Output. value_or lets the test go on
// after a failure that EXPECT_TRUE has already recorded.
Streamed stream(const BuildahExecutor& executor, const BuildahCommand& command) {
    auto [sender, receiver] = platform::make_channel<BuildEvent>();
    OptionalEventSender events(std::move(sender));
    auto output = executor.execute_streaming(command, events);
    EXPECT_TRUE(output) << output.error().message();
    Streamed result{.output = output.value_or(StreamedOutput{}), .events = {}};
    while (auto event = receiver.try_recv()) {
        result.events.push_back(std::get<Output>(*event));
    }
    return result;
}

Output out(std::string line) {
    return Output{.line = std::move(line), .is_stderr = false};
}
Output err(std::string line) {
    return Output{.line = std::move(line), .is_stderr = true};
}

// The 0377 byte is not valid UTF-8 and comes back as the three-byte replacement character.
// Standard output is kept verbatim, including the spaces and the blank line.
TEST(Execute, CapturesBothStreamsAsWrittenWithInvalidBytesReplaced) {
    auto output = kShell.execute(script(R"(printf ' out \n\n'; printf 'e\377rr' >&2; exit 3)"));
    ASSERT_TRUE(output) << output.error().message();
    EXPECT_EQ(*output,
              (CommandOutput{
                  .stdout_text = " out \n\n", .stderr_text = "e\xEF\xBF\xBDrr", .exit_code = 3}));
}

// A command variable overrides an inherited one of the same name and adds new ones, while the rest
// of the process environment still reaches the child.
TEST(Execute, AddsTheCommandEnvironmentToOurs) {
    ::setenv("KELVO_EXECUTOR_INHERITED", "kept", 1);
    ::setenv("KELVO_EXECUTOR_REPLACED", "old", 1);
    BuildahCommand command = script(
        "printf '%s %s %s' \"$KELVO_EXECUTOR_INHERITED\" \"$KELVO_EXECUTOR_REPLACED\" "
        "\"$KELVO_EXECUTOR_ADDED\"");
    command.env = {{"KELVO_EXECUTOR_REPLACED", "new"}, {"KELVO_EXECUTOR_ADDED", "added"}};
    auto output = kShell.execute(command);
    ::unsetenv("KELVO_EXECUTOR_INHERITED");
    ::unsetenv("KELVO_EXECUTOR_REPLACED");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text, "kept new added");
}

// ${VAR-unset} prints "unset" only when VAR is absent. The defaults 1000 and 512MiB are set only
// while neither variable is present in the process or the command environment. A user GOMEMLIMIT,
// or a GOGC in command.env, suppresses both.
TEST(Execute, DefersGoGarbageCollectionUnlessTheUserSetsIt) {
    const BuildahCommand command =
        script("printf '%s %s' \"${GOGC-unset}\" \"${GOMEMLIMIT-unset}\"");
    ::unsetenv("GOGC");
    ::unsetenv("GOMEMLIMIT");
    EXPECT_EQ(kShell.execute(command)->stdout_text, "1000 512MiB");
    ::setenv("GOMEMLIMIT", "1GiB", 1);
    EXPECT_EQ(kShell.execute(command)->stdout_text, "unset 1GiB");
    ::unsetenv("GOMEMLIMIT");
    BuildahCommand own = command;
    own.env = {{"GOGC", "50"}};
    EXPECT_EQ(kShell.execute(own)->stdout_text, "50 unset");
}

// A streamed child that shared the terminal's input would steal keystrokes from the interface.
TEST(Execute, EveryChildReadsFromDevNull) {
    // On Linux, /proc/self/fd/0 links to whatever the shell's standard input is.
    const BuildahCommand command = script("readlink /proc/self/fd/0");
    EXPECT_EQ(kShell.execute(command)->stdout_text, "/dev/null\n");
    EXPECT_EQ(stream(kShell, command).events, std::vector<Output>{out("/dev/null")});
}

// Only the storage options that are set are emitted, in the order driver, root, runroot, and all
// before the subcommand. The blank in the root path survives because arguments go straight to the
// process, not through a shell.
TEST(Execute, StorageOptionsComeBeforeTheSubcommand) {
    test_support::TempDir dir;
    const auto program = dir.write("print-args", "#!/bin/sh\nprintf '%s|' \"$@\"\n",
                                   std::filesystem::perms::owner_all);
    const BuildahExecutor executor{.buildah_path = program,
                                   .storage_driver = "vfs",
                                   .root = "/var/lib/r oot",
                                   .runroot = "/run/rr"};
    auto output = executor.execute(BuildahCommand::from("alpine"));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text,
              "--storage-driver|vfs|--root|/var/lib/r oot|--runroot|/run/rr|from|alpine|");

    // The streaming path builds the same prefix; here only --root is set.
    const BuildahExecutor only_root{.buildah_path = program, .root = "/r"};
    EXPECT_EQ(stream(only_root, BuildahCommand::rm("c1")).events,
              std::vector<Output>{out("--root|/r|rm|c1|")});
}

TEST(ExecuteChecked, TurnsANonZeroExitIntoBuildahExecution) {
    auto ok = kShell.execute_checked(script("echo fine"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->stdout_text, "fine\n");

    // The error keeps standard error verbatim, blanks included. Its command text comes from
    // to_command_string, so it is masked like every log line.
    const BuildahCommand failing =
        script("echo partial; printf ' no such image \\n' >&2; exit 125");
    auto failed = kShell.execute_checked(failing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (BuildError::BuildahExecution{.command = failing.to_command_string(),
                                                            .exit_code = 125,
                                                            .stderr_text = " no such image \n"}));
}

TEST(ExecuteChecked, ASignalGivesMinusOne) {
    // kill -9 $$ kills the shell itself, so there is no exit status. All three methods report -1
    // in its place.
    const BuildahCommand killed = script("kill -9 $$");
    EXPECT_EQ(kShell.execute(killed)->exit_code, -1);
    EXPECT_EQ(stream(kShell, killed).output.exit_code, -1);
    auto checked = kShell.execute_checked(killed);
    ASSERT_FALSE(checked);
    // Fault held down: a process killed from outside gave an empty reason.
    EXPECT_EQ(checked.error().message(),
              R"(Buildah execution failed: buildah -c "kill -9 $$" (ended by a signal))");
}

// A stop ends the running command and everything it started, and no command starts after it.
TEST(ExecuteStop, EndsTheRunningCommandAndStartsNoOther) {
    // The stop is requested 200 ms into a script whose background and foreground sleeps each last
    // 30 s. Failing with Cancelled well under 20 s shows the whole group was ended, not waited
    // for. The later execute is refused at once.
    std::stop_source stop;
    BuildahExecutor executor = kShell;
    executor.stop = stop.get_token();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto streamed = [&] {
        OptionalEventSender none;
        return executor.execute_streaming(script("sleep 30 & sleep 30; wait"), none);
    }();
    stopper.join();
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error(), BuildError(BuildError::Cancelled{}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    const auto after = executor.execute(script("echo never"));
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().message(), "Build cancelled by user");
}

// Each method reports the system error text with its number. The captured log lines include the
// spawn failure under a span named after the method and carrying the command string.
TEST(Execute, AMissingProgramFailsWithIo) {
    test_support::LogCapture log;
    const BuildahExecutor missing{.buildah_path = "/nonexistent/buildah"};
    const std::string expected = "IO error: No such file or directory (os error 2)";
    const BuildahCommand command = BuildahCommand::from("alpine");
    EXPECT_EQ(missing.execute(command).error().message(), expected);
    EXPECT_EQ(missing.execute_checked(command).error().message(), expected);
    OptionalEventSender none;
    EXPECT_EQ(missing.execute_streaming(command, none).error().message(), expected);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[2],
              "ERROR execute{command=buildah from alpine}: kelvo_builder::buildah::executor: "
              "Failed to spawn buildah process: No such file or directory (os error 2)");
    EXPECT_EQ(lines[7],
              "ERROR execute_streaming{command=buildah from alpine}: "
              "kelvo_builder::buildah::executor: Failed to spawn buildah process: No such file or "
              "directory (os error 2)");
}

TEST(Execute, RefusesWhatAProcessCannotBeGiven) {
    // Building the string with an explicit length keeps the embedded NUL. An argv entry is a C
    // string, which ends at its first NUL, so it is refused. A name containing "=" is refused
    // because "=" separates name from value in an environment entry.
    BuildahCommand nul = BuildahCommand::from(std::string("alp\0ine", 7));
    EXPECT_EQ(kShell.execute(nul).error().message(), "IO error: argument contains a NUL byte");
    BuildahCommand bad_env = BuildahCommand::from("alpine");
    bad_env.env = {{"A=B", "1"}};
    OptionalEventSender none;
    EXPECT_EQ(kShell.execute_streaming(bad_env, none).error().message(),
              "IO error: invalid environment variable name");
}

// Exactly four lines are expected. execute logs a DEBUG start, a TRACE line with the full
// debug_text, and a DEBUG failure with the exit code and trimmed standard error, yet still returns
// success. The streaming call logs only its start line.
TEST(Execute, LogsTheCommandAndItsFailure) {
    test_support::LogCapture log;
    BuildahCommand command = script("echo '  bad thing  ' >&2; exit 4");
    command.env = {{"A", "1"}};
    ASSERT_TRUE(kShell.execute(command));
    OptionalEventSender none;
    ASSERT_TRUE(kShell.execute_streaming(script("exit 2"), none));

    const std::string span = R"(execute{command=buildah -c "echo '  bad thing  ' >&2; exit 4"}: )";
    const std::string target = "kelvo_builder::buildah::executor: ";
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "DEBUG " + span + target + "Executing buildah command",
                  "TRACE " + span + target +
                      R"(Full command: BuildahCommand { program: "buildah", args: ["-c", )"
                      R"("echo '  bad thing  ' >&2; exit 4"], env: {"A": "1"} })",
                  "DEBUG " + span + target + "Buildah command failed with exit code 4: bad thing",
                  R"(DEBUG execute_streaming{command=buildah -c "exit 2"}: )" + target +
                      "Executing buildah command with streaming output",
              }));
}

// A streaming case: the script, the events expected in order, and the standard-error tail and exit
// code expected in the result.
struct StreamCase {
    const char* name;
    std::string script;
    std::vector<Output> events;
    std::string stderr_text;
    int exit_code = 0;
};

class Streaming : public testing::TestWithParam<StreamCase> {};

// Events are compared in order, and the returned tail keeps a newline after every standard-error
// line.
TEST_P(Streaming, SendsEveryLineAndKeepsStandardError) {
    const Streamed result = stream(kShell, script(GetParam().script));
    EXPECT_EQ(result.events, GetParam().events);
    EXPECT_EQ(result.output, (StreamedOutput{.stderr_text = GetParam().stderr_text,
                                             .exit_code = GetParam().exit_code}));
}

// A final line without a newline is still sent, and the tail adds its newline. A \r just before \n
// is dropped, while a lone \r stays. A line longer than platform::max_line_bytes is cut and marked
// with the count left out: 70000 - 4464 = 65536. Invalid bytes are replaced in both the event and
// the tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, Streaming,
    testing::Values(
        // The pauses make the arrival order certain.
        StreamCase{"InterleavedInArrivalOrder",
                   "echo o1; sleep 0.2; echo e1 >&2; sleep 0.2; echo o2; sleep 0.2; echo e2 >&2; "
                   "exit 7",
                   {out("o1"), err("e1"), out("o2"), err("e2")},
                   "e1\ne2\n",
                   7},
        StreamCase{"LastLineWithoutNewline", "printf 'a\\nb' >&2", {err("a"), err("b")}, "a\nb\n"},
        StreamCase{"CarriageReturnsBeforeNewlinesDropped",
                   "printf 'a\\r\\nb\\rc\\r\\n\\r\\n'",
                   {out("a"), out("b\rc"), out("")},
                   ""},
        StreamCase{"InvalidBytesReplaced",
                   "printf 'x\\377y\\n' >&2",
                   {err("x\xEF\xBF\xBDy")},
                   "x\xEF\xBF\xBDy\n"},
        StreamCase{"ALineWithoutEndComesCut",
                   "head -c 70000 /dev/zero | tr '\\0' x",
                   {out(std::string(platform::max_line_bytes, 'x') + " [… 4464 bytes left out]")},
                   ""},
        StreamCase{"Silent", "exit 0", {}, ""}),
    [](const auto& info) { return info.param.name; });

// Standard output is never collected and standard error only as far as a failure message
// needs it: a flood of output costs no memory here.
TEST(Streaming, DeliversManyQuickLinesInOrderAndKeepsOnlyTheEndOfStandardError) {
    // 300000 lines in all, 200000 on standard output and 100000 on standard error. Each stream's
    // lines must arrive complete and in order, while the returned tail stays within
    // kStderrTailBytes.
    constexpr int kLines = 100'000;
    const Streamed result = stream(kShell, script("seq 1 100000; seq 1 100000 >&2; seq 1 100000"));
    std::vector<std::string> stdout_lines;
    std::vector<std::string> stderr_lines;
    for (const Output& event : result.events) {
        (event.is_stderr ? stderr_lines : stdout_lines).push_back(event.line);
    }
    ASSERT_EQ(stdout_lines.size(), 2U * kLines);
    ASSERT_EQ(stderr_lines.size(), static_cast<std::size_t>(kLines));
    std::string tail;
    for (int i = 0; i < 2 * kLines; ++i) {
        const std::string number = std::to_string(i % kLines + 1);
        ASSERT_EQ(stdout_lines[static_cast<std::size_t>(i)], number);
        if (i < kLines) {
            ASSERT_EQ(stderr_lines[static_cast<std::size_t>(i)], number);
        }
    }
    // The whole lines at the end that fit.
    for (int n = kLines; tail.size() + std::to_string(n).size() + 1 <= kStderrTailBytes; --n) {
        tail.insert(0, std::to_string(n) + "\n");
    }
    EXPECT_EQ(result.output.stderr_text, tail);
}

// A last line longer than the whole tail is still kept, already cut with its marker, and the
// earlier "first" line is dropped.
TEST(Streaming, KeepsTheLastStandardErrorLineEvenWhenItIsLongerThanTheTail) {
    OptionalEventSender none;
    auto output = kShell.execute_streaming(
        script("echo first >&2; head -c 70000 /dev/zero | tr '\\0' e >&2"), none);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stderr_text,
              std::string(platform::max_line_bytes, 'e') + " [… 4464 bytes left out]\n");
}

// With an empty sender, standard output is discarded and no events exist, but standard error is
// still kept for the result.
TEST(Streaming, WithoutASenderOnlyKeepsStandardError) {
    OptionalEventSender none;
    auto output = kShell.execute_streaming(script("echo a; echo b >&2"), none);
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, (StreamedOutput{.stderr_text = "b\n", .exit_code = 0}));
}

}  // namespace
}  // namespace buildah
}  // namespace kelvo::builder
