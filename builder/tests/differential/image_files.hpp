#pragma once
// Every path of an image's file system with what a build decides about it, and how two such
// listings differ. Modification times are left out: two builds never agree on them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvo::builder::differential_test {

struct FileEntry {
    std::string type{};  // "file", "dir", "symlink" or "other"
    unsigned mode = 0;   // permission, set-id and sticky bits
    unsigned uid = 0;
    unsigned gid = 0;
    std::uintmax_t size = 0;    // regular files only
    std::string sha256{};       // regular files only
    std::string link_target{};  // symlinks only
    bool operator==(const FileEntry&) const = default;
};

// Absolute path inside the image ("/" for its root) to its entry.
using FileListing = std::map<std::string, FileEntry>;

// Lists everything under `root` without following symbolic links.
std::expected<FileListing, std::string> list_files(const std::filesystem::path& root);

// One line per path that differs, in path order, naming only the fields that differ:
// "/app: uid bud 0, kelvo 1000" or "/x: only in kelvo's image (file 0644 0:0 3 bytes ...)".
std::vector<std::string> listing_differences(const FileListing& bud, const FileListing& kelvo);

}  // namespace kelvo::builder::differential_test
