#pragma once
// The log target of the build wizard and its background builds.

#include <string_view>

namespace kelvo::cli {

inline constexpr std::string_view build_log_target = "kelvo_cli::views::build";

}  // namespace kelvo::cli
