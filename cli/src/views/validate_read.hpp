#pragma once
// Reading a chosen build file whole, as UTF-8 text.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "kelvo/builder/error.hpp"

namespace kelvo::cli {

// Far beyond any real build file; keeps a stray pick of a huge file from filling memory.
inline constexpr std::size_t kMaxBuildFileBytes = 16 * 1024 * 1024;

// Only regular files are read: a FIFO or a device could block or never end.
std::expected<std::string, builder::IoError> read_build_file(const std::filesystem::path& path);

}  // namespace kelvo::cli
