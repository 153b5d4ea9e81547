#pragma once
// Diagnostic logging to /tmp/kelvo-cli.log, switched on and filtered by KELVO_LOG.

#include <expected>
#include <kelvo/platform/log_sink.hpp>
#include <optional>
#include <string>

namespace kelvo::cli {

inline constexpr const char* log_variable = "KELVO_LOG";
inline constexpr const char* log_file = "/tmp/kelvo-cli.log";

// `value` is the variable's value, null when it is unset. Unset or not UTF-8: logging stays off
// and nothing is created. Otherwise the file is appended to, never rotated, with the value as
// the filter, or "info" when it does not parse. The error says why the file cannot be used.
std::expected<std::optional<platform::log::SinkGuard>, std::string> start_logging(
    const char* value);

}  // namespace kelvo::cli
