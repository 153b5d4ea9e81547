// Where buildah is looked for, and which one is used.

#include "kelvo/builder/buildah/installer.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/subprocess.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <kelvo/platform/utf8.hpp>
#include <system_error>
#include <utility>

#include "kelvo/builder/buildah/version.hpp"
#include "version_cache.hpp"

namespace kelvo::builder::buildah {

namespace log = platform::log;
using std::filesystem::path;

namespace {

constexpr std::string_view kLogTarget = "kelvo_builder::buildah::install";

// HOME wins when set and non-empty; otherwise the password database entry of the real user id is
// read into a 16 KiB buffer, and nullopt comes back when neither gives a directory (getpwuid_r
// failing, for instance with an entry too large for the buffer, counts the same).
std::optional<path> home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return path(home);
    }
    std::string buffer(16 * 1024, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return path(found->pw_dir);
    }
    return std::nullopt;
}

std::string shown(const path& program) {
    return platform::path_to_display(program);
}

// What a command search printed, trimmed, when it succeeded and printed anything.
struct SearchOutcome {
    bool started = false;  // false: the search program itself could not be started
    std::optional<path> found{};
};

// started is false only when the program cannot be spawned; a collect failure, a nonzero exit or
// blank output all give started with no path, and output such as " /usr/bin/buildah\n" trims to
// "/usr/bin/buildah".
SearchOutcome search(platform::Command command) {
    auto process = platform::Subprocess::spawn(command);
    if (!process) {
        return {};
    }
    auto output = std::move(*process).collect();
    if (!output || output->exit_code != 0) {
        return {.started = true};
    }
    const std::string_view text = platform::trim_white_space(output->out);
    if (text.empty()) {
        return {.started = true};
    }
    return {.started = true, .found = path(text)};
}

std::optional<path> search_path() {
    SearchOutcome which = search({.program = "which", .args = {"buildah"}});
    // The shell's `command -v` is tried only when `which` ran and found nothing; when `which`
    // itself could not be started, the search ends here with nullopt.
    if (!which.started || which.found) {
        return which.found;
    }
    return search({.program = "sh", .args = {"-c", "command -v buildah"}}).found;
}

// Candidates are tried in order, and the first regular file that answers a version wins; an error
// from is_regular_file counts as absent, and a file whose version cannot be read is logged and
// skipped so later candidates still get their turn.
std::optional<BuildahInfo> first_candidate(std::span<const path> candidates) {
    for (const path& candidate : candidates) {
        log::trace(kLogTarget, "Checking for buildah at: {}", shown(candidate));
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) {
            continue;
        }
        auto version = get_version(candidate);
        if (version) {
            log::info(kLogTarget, "Found buildah at {} (version {})", shown(candidate), *version);
            return BuildahInfo{candidate, std::move(*version)};
        }
        log::debug(kLogTarget, "Found buildah at {} but couldn't get version: {}", shown(candidate),
                   version.error().message());
    }
    return std::nullopt;
}

// PATH search yields one path only; if that program gives no version, there is no further
// fallback.
std::optional<BuildahInfo> from_search_path() {
    const auto found = search_path();
    if (!found) {
        return std::nullopt;
    }
    auto version = get_version(*found);
    if (!version) {
        log::debug(kLogTarget, "Found buildah in PATH at {} but couldn't get version: {}",
                   shown(*found), version.error().message());
        return std::nullopt;
    }
    log::info(kLogTarget, "Found buildah in PATH at {} (version {})", shown(*found), *version);
    return BuildahInfo{*found, std::move(*version)};
}

}  // namespace

BuildahInstaller::BuildahInstaller() : BuildahInstaller(home_directory()) {}

// With a home directory the install directory is ~/.kelvo/bin, else /usr/local/lib/kelvo; this
// choice is made once, at construction.
BuildahInstaller::BuildahInstaller(std::optional<path> home)
    : home_(std::move(home)),
      install_dir_(home_ ? *home_ / ".kelvo" / "bin" : path("/usr/local/lib/kelvo")) {}

// Order decides precedence: install directory, home's .kelvo/bin, then the fixed system places.
// Duplicates keep their first position: with home "/h", "/h/.kelvo/bin/buildah" appears twice and
// is kept once; without home, install_dir_/buildah equals "/usr/local/lib/kelvo/buildah" and the
// fixed entry is dropped.
std::vector<path> BuildahInstaller::candidate_paths() const {
    std::vector<path> places = {install_dir_ / "buildah"};
    if (home_) {
        places.push_back(*home_ / ".kelvo" / "bin" / "buildah");
    }
    for (const char* fixed : {"/usr/local/lib/kelvo/buildah", "/usr/bin/buildah",
                              "/usr/local/bin/buildah", "/bin/buildah"}) {
        places.emplace_back(fixed);
    }
    std::vector<path> unique;
    for (path& place : places) {
        if (std::ranges::find(unique, place) == unique.end()) {
            unique.push_back(std::move(place));
        }
    }
    return unique;
}

std::expected<BuildahInfo, InstallError> BuildahInstaller::find_buildah() const {
    return buildah::find_buildah(candidate_paths(), min_version_);
}

// Fixed candidates first, PATH only when none answers; the minimum version is checked on the one
// chosen, so a too-old first match gives VersionTooOld even if another candidate would have been
// new enough.
std::expected<BuildahInfo, InstallError> find_buildah(std::span<const path> candidates,
                                                      std::string_view min_version) {
    auto info = first_candidate(candidates);
    if (!info) {
        info = from_search_path();
    }
    if (!info) {
        log::warn(kLogTarget, "Buildah not found on system");
        return std::unexpected(InstallError::NotFound{});
    }
    if (!version_at_least(info->version, min_version)) {
        log::warn(kLogTarget, "Found buildah {} but minimum required version is {}", info->version,
                  min_version);
        return std::unexpected(
            InstallError::VersionTooOld{std::move(info->version), std::string(min_version)});
    }
    log::info(kLogTarget, "Using buildah {} at {}", info->version, shown(info->path));
    return std::move(*info);
}

namespace {

std::expected<std::string, InstallError> ask_version(const path& program);

}  // namespace

// Only a successful answer is remembered, so a program that failed is asked again on the next
// call.
std::expected<std::string, InstallError> get_version(const path& program) {
    if (auto known = known_version(program)) {
        return std::move(*known);
    }
    auto version = ask_version(program);
    if (version) {
        remember_version(program, *version);
    }
    return version;
}

namespace {

// Spawn and collect failures carry the platform's own description; a nonzero exit carries trimmed
// stderr, decoded lossily so non-UTF-8 bytes cannot fail the message; stdout goes to
// parse_version, which may still reject it.
std::expected<std::string, InstallError> ask_version(const path& program) {
    auto process =
        platform::Subprocess::spawn({.program = program.string(), .args = {"--version"}});
    if (!process) {
        return std::unexpected(InstallError::ExecutionFailed{process.error().describe()});
    }
    auto output = std::move(*process).collect();
    if (!output) {
        return std::unexpected(InstallError::ExecutionFailed{output.error().describe()});
    }
    if (output->exit_code != 0) {
        return std::unexpected(InstallError::ExecutionFailed{
            "buildah --version failed: " +
            std::string(platform::trim_white_space(platform::to_utf8_lossy(output->err)))});
    }
    return parse_version(platform::to_utf8_lossy(output->out));
}

}  // namespace

}  // namespace kelvo::builder::buildah
