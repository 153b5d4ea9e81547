#pragma once
// Diagnostic logging to a file of the user's own, switched on and filtered by KELVO_LOG.

#include <expected>
#include <filesystem>
#include <kelvo/platform/log_sink.hpp>
#include <optional>
#include <string>

namespace kelvo::cli {

inline constexpr const char* kLogVariable = "KELVO_LOG";
inline constexpr const char* kLogFileName = "kelvo-cli.log";

// The log of this user: kelvo/kelvo-cli.log under `state_home` ($XDG_STATE_HOME) when that is
// an absolute path, else under `home`/.local/state. A shared place such as /tmp would belong to
// whoever created the file first, and everyone else could not log. Absent when neither is
// known.
std::optional<std::filesystem::path> log_file_path(
    const char* state_home, const std::optional<std::filesystem::path>& home);

// $HOME, else the password database's entry of this user.
std::optional<std::filesystem::path> home_directory();

// `value` is KELVO_LOG's value, null when it is unset. Unset or not UTF-8: logging stays off
// and nothing is created. Otherwise `file` (absent: no place for it is known) is appended to,
// never rotated, with the value as the filter, or "info" when it does not parse. The error says
// why the file cannot be used.
std::expected<std::optional<platform::log::SinkGuard>, std::string> start_logging(
    const char* value, const std::optional<std::filesystem::path>& file);

}  // namespace kelvo::cli
