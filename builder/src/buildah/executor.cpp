// Running buildah: captured, checked and streamed execution.

#include "kelvo/builder/buildah/executor.hpp"

#include <cstdlib>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/subprocess.hpp>
#include <kelvo/platform/system_error.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <kelvo/platform/utf8.hpp>
#include <map>
#include <string>
#include <system_error>
#include <utility>

namespace kelvo::builder::buildah {

namespace log = platform::log;

namespace {

// Target name shared by every log call and span in this file.
constexpr std::string_view kLogTarget = "kelvo_builder::buildah::executor";

// An operating-system error keeps its number ("… (os error 2)"); a failure the platform
// described itself (an argument holding a NUL byte) keeps its own words.
IoError to_io_error(const platform::SystemError& error) {
    // Compares against the text from_errno would give for the same code. A match means a plain OS
    // error; anything else is a message the platform wrote itself.
    if (error.message == platform::SystemError::from_errno(error.code).message) {
        return IoError::from_errno(error.code);
    }
    return IoError::with_message(error.message, static_cast<std::errc>(error.code));
}

// buildah's processes live for a moment, yet Go's default collector runs several times in each:
// about a seventh of their time. A tenfold heap allowance, capped where Go knows a cap, leaves
// the collection to the end. The user's own settings for Go are left as they are.
void defer_garbage_collection(std::map<std::string, std::string>& env) {
    // If either variable is set in this process's environment or in the command's env, neither
    // default is added. A user who tunes only one of them therefore keeps Go's default for the
    // other.
    for (const char* name : {"GOGC", "GOMEMLIMIT"}) {
        if (std::getenv(name) != nullptr || env.contains(name)) {
            return;
        }
    }
    env.emplace("GOGC", "1000");
    env.emplace("GOMEMLIMIT", "512MiB");
}

platform::Command child_command(const BuildahExecutor& executor, const BuildahCommand& command) {
    // stdin is tied to null, and the child's environment additions start from the command's env.
    platform::Command child{.program = executor.buildah_path.string(),
                            .args = {},
                            .env = command.env,
                            .stdin_mode = platform::StdinMode::Null};
    defer_garbage_collection(child.env);
    const auto add_option = [&](std::string_view flag, const std::optional<std::string>& value) {
        if (value) {
            child.args.emplace_back(flag);
            child.args.push_back(*value);
        }
    };
    // Global storage options are placed before the subcommand's arguments, each only when set on
    // the executor.
    add_option("--storage-driver", executor.storage_driver);
    add_option("--root", executor.root);
    add_option("--runroot", executor.runroot);
    child.args.insert(child.args.end(), command.args.begin(), command.args.end());
    return child;
}

Result<platform::Subprocess> spawn(const BuildahExecutor& executor, const BuildahCommand& command) {
    auto process = platform::Subprocess::spawn(child_command(executor, command));
    if (!process) {
        log::error(kLogTarget, "Failed to spawn buildah process: {}", process.error().describe());
        return std::unexpected(BuildError::Io{to_io_error(process.error())});
    }
    return std::move(*process);
}

// Drops whole lines from the front of `text` until at most `most` bytes are left, or only its
// last line.
void keep_tail(std::string& text, std::size_t most) {
    if (text.size() <= most) {
        return;
    }
    // The search starts one byte before the last `most` bytes, so a line ending exactly at that
    // boundary is dropped whole. For example, "aaaa\nbbbb\n" with most 5 searches from index 4,
    // finds the newline there, and keeps "bbbb\n".
    std::size_t from = text.find('\n', text.size() - most - 1) + 1;
    // When the newline found is the final one, cutting there would leave nothing. The cut then
    // moves back to the newline before the last line, keeping that line even if it exceeds `most`.
    if (from >= text.size()) {
        from = text.rfind('\n', text.size() - 2) + 1;
    }
    text.erase(0, from);
}

}  // namespace

Result<CommandOutput> BuildahExecutor::execute(const BuildahCommand& command) const {
    const log::Span span(log::Level::Info, kLogTarget, "execute",
                         {{"command", command.to_command_string()}});
    log::debug(kLogTarget, "Executing buildah command");
    // The full debug text is built only when trace logging is enabled, because it formats every
    // argument and env entry.
    if (log::enabled(log::Level::Trace, kLogTarget)) {
        log::trace(kLogTarget, "Full command: {}", debug_text(command));
    }
    if (stop.stop_requested()) {
        return std::unexpected(BuildError::Cancelled{});
    }
    auto process = spawn(*this, command);
    if (!process) {
        return std::unexpected(std::move(process.error()));
    }
    auto collected = std::move(*process).collect(stop);
    if (!collected) {
        return std::unexpected(BuildError::Io{to_io_error(collected.error())});
    }
    // A stop requested by the end of collection turns the result into Cancelled, even when output
    // was collected.
    if (stop.stop_requested()) {
        log::debug(kLogTarget, "Buildah command stopped");
        return std::unexpected(BuildError::Cancelled{});
    }
    // Output bytes are converted to UTF-8 lossily, so invalid sequences cannot make the call fail.
    CommandOutput output{.stdout_text = platform::to_utf8_lossy(collected->out),
                         .stderr_text = platform::to_utf8_lossy(collected->err),
                         .exit_code = collected->exit_code};
    // A non-zero exit is only logged here. The caller receives it in exit_code, and
    // execute_checked turns it into an error.
    if (output.exit_code != 0) {
        log::debug(kLogTarget, "Buildah command failed with exit code {}: {}", output.exit_code,
                   platform::trim_white_space(output.stderr_text));
    }
    return output;
}

Result<CommandOutput> BuildahExecutor::execute_checked(const BuildahCommand& command) const {
    auto output = execute(command);
    // Spawn, I/O and cancellation errors from execute pass through unchanged. Only a completed run
    // with a non-zero exit becomes BuildahExecution, whose command text has --creds values masked.
    if (output && output->exit_code != 0) {
        return std::unexpected(BuildError::BuildahExecution{
            .command = command.to_command_string(),
            .exit_code = output->exit_code,
            .stderr_text = std::move(output->stderr_text),
        });
    }
    return output;
}

Result<StreamedOutput> BuildahExecutor::execute_streaming(const BuildahCommand& command,
                                                          OptionalEventSender& events) const {
    const log::Span span(log::Level::Info, kLogTarget, "execute_streaming",
                         {{"command", command.to_command_string()}});
    log::debug(kLogTarget, "Executing buildah command with streaming output");
    if (stop.stop_requested()) {
        return std::unexpected(BuildError::Cancelled{});
    }
    auto process = spawn(*this, command);
    if (!process) {
        return std::unexpected(std::move(process.error()));
    }
    StreamedOutput output;
    const platform::LineHandlers handlers{
        .on_line =
            [&](platform::OutputStream stream, std::string_view bytes) {
                // Every line, from stdout or stderr, is forwarded as an Output event. Only stderr
                // lines are also kept, as the tail returned in stderr_text.
                const bool is_stderr = stream == platform::OutputStream::Stderr;
                std::string line = platform::to_utf8_lossy(bytes);
                if (is_stderr) {
                    output.stderr_text += line;
                    output.stderr_text += '\n';
                    // Trimmed now and then rather than per line, so each byte moves once.
                    if (output.stderr_text.size() > 2 * kStderrTailBytes) {
                        keep_tail(output.stderr_text, kStderrTailBytes);
                    }
                }
                send_event(events, Output{.line = std::move(line), .is_stderr = is_stderr});
            },
        .on_read_error =
            [](platform::OutputStream stream, const platform::SystemError& error) {
                log::error(kLogTarget, "Error reading {}: {}",
                           stream == platform::OutputStream::Stderr ? "stderr" : "stdout",
                           error.describe());
            },
    };
    auto exit_code = std::move(*process).stream(handlers, stop);
    if (!exit_code) {
        return std::unexpected(BuildError::Io{to_io_error(exit_code.error())});
    }
    if (stop.stop_requested()) {
        log::debug(kLogTarget, "Buildah command stopped");
        return std::unexpected(BuildError::Cancelled{});
    }
    // A final trim bounds the returned tail to kStderrTailBytes, since between trims it may grow
    // to twice that size.
    keep_tail(output.stderr_text, kStderrTailBytes);
    output.exit_code = *exit_code;
    return output;
}

}  // namespace kelvo::builder::buildah
