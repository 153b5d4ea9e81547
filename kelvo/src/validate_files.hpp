#pragma once
// `kelvo validate`: reads and checks build files as a build would, without building.

#include <filesystem>
#include <span>
#include <string>

namespace kelvo::tool {

struct Validation {
    bool valid = false;
    // "FILE: valid (N stages)" or "FILE: message", without a line terminator.
    std::string line;
};

Validation validate_file(const std::filesystem::path& file);

// Prints one line per file, the valid on standard output and the others on standard error:
// 0 when every file is valid, else 1.
int run_validate(std::span<const std::filesystem::path> files);

}  // namespace kelvo::tool
