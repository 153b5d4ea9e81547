#pragma once
// Runs buildah commands as child processes: output captured, checked, or streamed line by
// line as build events.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/error.hpp"
#include "kelvo/builder/events.hpp"

namespace kelvo::builder::buildah {

struct CommandOutput {
    std::string stdout_text;  // `stdout` and `stderr` are macros of <cstdio>
    std::string stderr_text;
    std::int32_t exit_code = 0;  // -1 when a signal ended the process
    bool operator==(const CommandOutput&) const = default;
};

// A streamed command's standard error keeps at most this much of its end for the failure
// message; its output goes out as events only, however much there is.
inline constexpr std::size_t kStderrTailBytes = 64 * 1024;

struct StreamedOutput {
    // The last lines of standard error, each ended with '\n': as many whole lines as fit in
    // kStderrTailBytes, and at least the last one.
    std::string stderr_text;
    std::int32_t exit_code = 0;  // -1 when a signal ended the process
    bool operator==(const StreamedOutput&) const = default;
};

// Every child runs in our working directory with our environment plus the command's `env`,
// and reads end of file on its standard input: a build running under the interactive
// terminal must not compete with it for keystrokes. Output that is not UTF-8 is repaired with
// U+FFFD. No time limit: a command that never ends keeps its caller waiting.
struct BuildahExecutor {
    // Started for every command, whatever the command's `program` says.
    std::filesystem::path buildah_path;
    // Global storage options, passed ahead of the sub-command when set.
    std::optional<std::string> storage_driver{};
    std::optional<std::string> root{};
    std::optional<std::string> runroot{};
    // Once stop is requested, a running command's process group is ended (TERM, then KILL
    // after a grace) and every command fails with `Cancelled`; none starts any more.
    std::stop_token stop{};

    // Both streams whole, and the exit code; a non-zero exit is not an error here. Fails
    // with `Io` when the process cannot be started or awaited.
    Result<CommandOutput> execute(const BuildahCommand& command) const;

    // As `execute`, but a non-zero exit code fails with `BuildahExecution`.
    Result<CommandOutput> execute_checked(const BuildahCommand& command) const;

    // Sends every line as an `Output` event as soon as it is read, and keeps only the end of
    // standard error. Lines come in arrival order while the process runs; what is left after
    // its exit follows, standard output first. A line longer than platform::max_line_bytes
    // comes cut, with a note of how much was left out.
    Result<StreamedOutput> execute_streaming(const BuildahCommand& command,
                                             OptionalEventSender& events) const;
};

}  // namespace kelvo::builder::buildah
