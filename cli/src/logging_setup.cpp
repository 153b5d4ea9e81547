/*
 * Finds where this user's log file goes and opens it as the log sink when KELVO_LOG asks for
 * logging. log_file_path prefers XDG_STATE_HOME, home_directory supplies the fallback base, and
 * start_logging turns the variable's value into a filter and installs the file sink, handing its
 * guard back to the caller.
 */
#include "logging_setup.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <kelvo/platform/log_filter.hpp>
#include <kelvo/platform/utf8.hpp>

namespace kelvo::cli {

std::optional<std::filesystem::path> log_file_path(
    const char* state_home, const std::optional<std::filesystem::path>& home) {
    // A relative XDG_STATE_HOME is to be ignored, as if unset.
    if (state_home != nullptr && std::filesystem::path(state_home).is_absolute()) {
        // Example: XDG_STATE_HOME=/s gives /s/kelvo/kelvo-cli.log.
        return std::filesystem::path(state_home) / "kelvo" / kLogFileName;
    }
    if (home && !home->empty()) {
        return *home / ".local" / "state" / "kelvo" / kLogFileName;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    // 16 KiB for the password entry's strings; a larger entry makes getpwuid_r fail and the result
    // is absent.
    std::string buffer(16 * 1024, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::expected<std::optional<platform::log::SinkGuard>, std::string> start_logging(
    const char* value, const std::optional<std::filesystem::path>& file) {
    using platform::log::Filter;
    if (value == nullptr || !platform::is_valid_utf8(value)) {
        return std::nullopt;
    }
    if (!file) {
        return std::unexpected(
            std::string("no place for the log: neither XDG_STATE_HOME nor HOME is set"));
    }
    auto guard = platform::log::install_file_sink(
        *file, Filter::parse(value).value_or(Filter(platform::log::LevelFilter::Info)));
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    return std::optional(std::move(*guard));
}

}  // namespace kelvo::cli
