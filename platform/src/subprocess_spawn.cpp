/*
 * Spawns a command with posix_spawnp, which searches PATH, and sends its stdout and stderr to
 * fresh pipes whose read ends the returned Subprocess keeps. The child gets the inherited
 * environment with the command's overrides, stdin from /dev/null when asked, only descriptors 0 to
 * 2, default signal handling with nothing blocked, and a process group of its own. Arguments and
 * environment are checked for NUL bytes first. A Subprocess that is destroyed, or assigned over,
 * while it still owns a child kills its group and reaps it.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <kelvo/platform/subprocess.hpp>
#include <utility>

#include "child_exit.hpp"
#include "group_stop.hpp"

extern char** environ;

namespace kelvo::platform {

namespace {

constexpr int pipe_bytes = 1 << 20;

SystemError invalid(std::string message) {
    return SystemError{EINVAL, std::move(message)};
}

bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

std::expected<void, SystemError> validate(const Command& command) {
    // C strings end at the first NUL, so such text would reach the child cut short.
    if (has_nul(command.program)) {
        return std::unexpected(invalid("program name contains a NUL byte"));
    }
    for (const std::string& arg : command.args) {
        if (has_nul(arg)) {
            return std::unexpected(invalid("argument contains a NUL byte"));
        }
    }
    for (const auto& [name, value] : command.env) {
        // A name containing '=' would split at the wrong place when the child parses name=value.
        if (name.empty() || name.find('=') != std::string::npos || has_nul(name)) {
            return std::unexpected(invalid("invalid environment variable name"));
        }
        if (has_nul(value)) {
            return std::unexpected(invalid("environment variable value contains a NUL byte"));
        }
    }
    return {};
}

// The inherited environment without the variables `extra` replaces, then `extra`.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' gives npos as the position, so the whole entry is taken as the
        // name.
        const std::string name(text.substr(0, text.find('=')));
        if (!extra.contains(name)) {
            entries.emplace_back(text);
        }
    }
    // Overrides come last, in the map's sorted key order. With PATH in extra, the inherited PATH
    // is dropped above and only the new one remains.
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers point into texts, which must stay alive and unresized until the spawn. The trailing
// null ends the array as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::expected<Pipe, SystemError> make_pipe() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child. Its copies on descriptors 1 and 2 come from
    // dup2, which does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(SystemError::from_errno(errno));
    }
    // Room for what a child writes while the reader lets output gather; where the system
    // allows less, the pipe keeps its size.
    (void)::fcntl(fds[0], F_SETPIPE_SZ, pipe_bytes);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Owns the file actions and attributes for one spawn and destroys them at scope end. Copying is
// deleted so they are destroyed only once.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Returns 0 or the errno of the first step that failed.
int prepare(SpawnSetup& setup, StdinMode stdin_mode, int out, int err) {
    if (stdin_mode == StdinMode::Null) {
        if (int rc = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null",
                                                      O_RDONLY, 0)) {
            return rc;
        }
    }
    if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, out, STDOUT_FILENO)) {
        return rc;
    }
    if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, err, STDERR_FILENO)) {
        return rc;
    }
    // Descriptors opened elsewhere without O_CLOEXEC must not leak into the child either.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1)) {
        return rc;
    }
    // Signals this process ignores (SIGPIPE) or blocks must not stay so in the child.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int rc = posix_spawnattr_setsigdefault(&setup.attributes, &all)) {
        return rc;
    }
    if (int rc = posix_spawnattr_setsigmask(&setup.attributes, &none)) {
        return rc;
    }
    // A group of its own keeps the terminal's Ctrl+C away and lets a stop reach its children.
    if (int rc = posix_spawnattr_setpgroup(&setup.attributes, 0)) {
        return rc;
    }
    // Without these flags, the signal defaults, the mask and the group set above would be ignored.
    return posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

}  // namespace

std::expected<Subprocess, SystemError> Subprocess::spawn(const Command& command) {
    if (auto valid = validate(command); !valid) {
        return std::unexpected(valid.error());
    }
    std::vector<std::string> argv_texts{command.program};
    argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env_texts = child_environment(command.env);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);

    auto out = make_pipe();
    if (!out) {
        return std::unexpected(out.error());
    }
    auto err = make_pipe();
    if (!err) {
        return std::unexpected(err.error());
    }
    SpawnSetup setup;
    // prepare and posix_spawnp return an errno value as their result instead of setting errno,
    // hence from_errno(rc).
    if (int rc = prepare(setup, command.stdin_mode, out->write.get(), err->write.get())) {
        return std::unexpected(SystemError::from_errno(rc));
    }
    pid_t pid = -1;
    if (int rc = posix_spawnp(&pid, command.program.c_str(), &setup.actions, &setup.attributes,
                              argv.data(), envp.data())) {
        return std::unexpected(SystemError::from_errno(rc));
    }
    // The write ends are closed in this process when out and err go out of scope here. The reads
    // therefore see end of file once the child, and whatever inherited its descriptors, have
    // closed them.
    return Subprocess(pid, std::move(out->read), std::move(err->read));
}

Subprocess::Subprocess(pid_t pid, UniqueFd out, UniqueFd err)
    : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}

Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept {
    if (this != &other) {
        kill_and_reap();
        pid_ = std::exchange(other.pid_, -1);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
    }
    return *this;
}

Subprocess::~Subprocess() {
    kill_and_reap();
}

// Pipes are closed first. A pid of -1, as left by a move or a finished wait, means there is no
// child to kill.
void Subprocess::kill_and_reap() {
    out_.reset();
    err_.reset();
    if (pid_ > 0) {
        signal_group(pid_, SIGKILL);
        (void)await_exit(pid_);
        pid_ = -1;
    }
}

}  // namespace kelvo::platform
