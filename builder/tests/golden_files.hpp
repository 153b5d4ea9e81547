#pragma once
// Golden cases: each case is a folder holding an input file and the files of what the code
// makes of it, so that a change shows as a whole-file diff. With KELVO_UPDATE_GOLDEN=1 the
// tests write what the code makes now instead of comparing, for a change that is meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::golden {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The case folders under builder/tests/`folder`, in name order.
inline std::vector<std::filesystem::path> cases(std::string_view folder) {
    const auto root = std::filesystem::path(KELVO_SOURCE_DIR) / "builder/tests" / folder;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory()) {
            found.push_back(entry.path());
        }
    }
    std::ranges::sort(found);
    return found;
}

// Compares `actual` with the file at `path`, or writes it there when updating.
inline void expect_file(const std::filesystem::path& path, const std::string& actual) {
    const char* update = std::getenv("KELVO_UPDATE_GOLDEN");
    if (update != nullptr && std::string_view(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, read_file(path)) << path;
}

}  // namespace kelvo::builder::golden
