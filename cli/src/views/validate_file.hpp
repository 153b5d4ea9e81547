#pragma once
// Validating one chosen build file: read it, tell its format, parse it, summarise it.

#include <filesystem>

#include "views/validate_result.hpp"

namespace kelvo::cli {

// Never fails: every problem becomes an `Invalid` result with its message.
ValidationResult validate_file(const std::filesystem::path& path);

}  // namespace kelvo::cli
