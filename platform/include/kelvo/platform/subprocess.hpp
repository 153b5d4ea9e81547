#pragma once
// Child processes: started from an argument vector (no shell) in a process group of their own,
// standard output and standard error read through pipes, always awaited, stoppable.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <kelvo/platform/system_error.hpp>
#include <kelvo/platform/unique_fd.hpp>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::platform {

// How long a stopped child and its process group get to end after SIGTERM before SIGKILL.
inline constexpr std::chrono::seconds stop_grace_period{2};

enum class StdinMode {
    Null,     // reads see end of file
    Inherit,  // the program's own standard input
};

struct Command {
    // Found through PATH when it has no '/'.
    std::string program;
    // argv[1] onwards; argv[0] is `program`.
    std::vector<std::string> args{};
    // Added to the inherited environment, replacing variables of the same name.
    std::map<std::string, std::string> env{};
    StdinMode stdin_mode = StdinMode::Null;
};

enum class OutputStream { Stdout, Stderr };

struct CollectedOutput {
    std::string out{};   // bytes written to standard output
    std::string err{};   // bytes written to standard error
    int exit_code = -1;  // -1 when a signal ended the process
};

// A streamed line longer than this is passed cut: its first bytes (never part of a UTF-8
// character) and the marker of `cut_line_marker`. Only that much of a line is ever held, so a
// child that writes without newlines cannot exhaust memory.
inline constexpr std::size_t max_line_bytes = 64 * 1024;

// What ends a cut line: " [… N bytes left out]".
std::string cut_line_marker(std::uint64_t left_out);

struct LineHandlers {
    // One line without its line end (LF, or CR LF); a last line without LF is passed too.
    // Raw bytes: nothing guarantees UTF-8. Lines longer than max_line_bytes come cut.
    std::function<void(OutputStream, std::string_view line)> on_line{};
    // A pipe failed before the process exited; that stream is not read any further.
    // Failures while reading what remains after the exit end that stream silently.
    std::function<void(OutputStream, const SystemError&)> on_read_error{};
};

// The child leads a new process group, so a terminal's Ctrl+C does not reach it and a stop
// reaches whatever it started that stayed in that group.
//
// Stopping: when `stop` (of collect or stream) is requested, already or while the child runs,
// the group gets SIGTERM, then SIGKILL after stop_grace_period; the pipes are read meanwhile and
// the call returns as usual with the exit code (-1 when a signal ended the child). Callers learn
// of the stop from their own token.
class Subprocess {
  public:
    // Fails with the errno of the start (ENOENT for a missing program, EACCES, ...), or
    // EINVAL when an argument or environment entry contains a NUL byte or a name has '='.
    static std::expected<Subprocess, SystemError> spawn(const Command& command);

    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&& other) noexcept;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    // A child that was neither collected nor streamed is killed with its group and awaited.
    ~Subprocess();

    pid_t pid() const { return pid_; }

    // Reads both pipes to their end, then awaits the exit.
    std::expected<CollectedOutput, SystemError> collect(std::stop_token stop = {}) &&;

    // Waits on both pipes and the exit at once, passing lines as they complete; when several
    // sources are ready, one is picked at random so neither stream starves. After the exit,
    // what remains of standard output is passed, then what remains of standard error.
    // Returns the exit code (-1 when a signal ended the process).
    std::expected<int, SystemError> stream(const LineHandlers& handlers,
                                           std::stop_token stop = {}) &&;

  private:
    Subprocess(pid_t pid, UniqueFd out, UniqueFd err);
    void kill_and_reap();

    pid_t pid_ = -1;
    UniqueFd out_;
    UniqueFd err_;
};

}  // namespace kelvo::platform
