#pragma once
// What the file picker shows of one directory, computed without resolving any path.

#include <filesystem>
#include <optional>
#include <vector>

#include "widgets/file_entry.hpp"

namespace kelvo::cli {

// The path without its last component, from the text alone: "a/b" gives "a", "/a" gives "/",
// a single relative component ("proj", ".", "..") gives the empty path. The root and the
// empty path have none.
std::optional<std::filesystem::path> lexical_parent(const std::filesystem::path& path);

// ".." (when `dir` has a parent), then the sub-directories (symbolic links followed), then
// the files, each group in the order of their lower-cased names. Hidden entries (a leading
// ".") are left out. A directory that cannot be listed gives ".." alone, or nothing.
std::vector<FileEntry> list_directory(const std::filesystem::path& dir);

}  // namespace kelvo::cli
