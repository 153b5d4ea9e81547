#pragma once
// One row of the file picker's listing.

#include <filesystem>
#include <string>

namespace kelvo::cli {

struct FileEntry {
    // ".." for the parent, a directory's name followed by "/", or a file's name; as UTF-8
    // with U+FFFD for bytes that are not.
    std::string name;
    std::filesystem::path path;  // the parent itself for ".."
    bool is_dir = false;

    bool operator==(const FileEntry&) const = default;
};

}  // namespace kelvo::cli
