#pragma once
// Reading a Dockerfile or KImagefile.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// Build files are small; a bigger one is a wrong pick, not something to load into memory.
inline constexpr std::size_t kMaxBuildFileBytes = 16 * 1024 * 1024;

// The whole file as UTF-8 text. A directory, a file that is not regular (a FIFO would block,
// a device never end), one above the size limit or one that is not UTF-8 is an error.
std::expected<std::string, IoError> read_build_file(const std::filesystem::path& path);

// True when the file's name contains "KImagefile" or its extension (after a dot that does not
// start the name) is "yaml" or "yml"; such a file is built as a KImagefile, any other as a
// Dockerfile. Only the name is looked at.
bool is_kimagefile_name(const std::filesystem::path& file);

}  // namespace kelvo::builder
