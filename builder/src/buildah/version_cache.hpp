#pragma once
// What `buildah --version` said, per program file, for as long as that file stays the one it
// was: in memory for this process, and in the user's cache directory for the next ones, so that
// a script running `kelvo build` many times does not pay the question each time.

#include <filesystem>
#include <optional>
#include <string>

namespace kelvo::builder::buildah {

// The version recorded for `program`, when the file is still the same one (inode, size and
// change time).
std::optional<std::string> known_version(const std::filesystem::path& program);

// Records `version` for `program`; a cache file that cannot be written is left as it is.
void remember_version(const std::filesystem::path& program, const std::string& version);

}  // namespace kelvo::builder::buildah
