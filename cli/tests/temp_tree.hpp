#pragma once
// A private temporary directory for tests that list or read files; removed afterwards.

#include <filesystem>
#include <kelvo/test_support/temp_dir.hpp>
#include <string_view>

namespace kelvo::cli::testing {

class TempTree {
  public:
    [[nodiscard]] const std::filesystem::path& root() const { return dir_.path(); }

    // Creates the file with `content`, and its directories.
    std::filesystem::path file(const std::filesystem::path& relative,
                               std::string_view content = "") const {
        return dir_.write(relative, content);
    }

    std::filesystem::path dir(const std::filesystem::path& relative) const {
        const auto path = root() / relative;
        std::filesystem::create_directories(path);
        return path;
    }

  private:
    kelvo::test_support::TempDir dir_;
};

}  // namespace kelvo::cli::testing
