#pragma once
// A private directory for one build: the empty directory WORKDIR copies and the files of
// heredocs. Removed with everything in it when the build ends.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

class BuildScratch {
  public:
    static Result<BuildScratch> create();

    BuildScratch(BuildScratch&& other) noexcept;
    BuildScratch& operator=(BuildScratch&&) = delete;
    BuildScratch(const BuildScratch&) = delete;
    ~BuildScratch();

    const std::filesystem::path& path() const { return path_; }

    // Replaces the heredoc files of the previous instruction by `files`, mode 0644.
    Result<void> write_heredocs(const std::vector<HeredocFile>& files) const;

    // An ignore file holding `base`'s patterns (when there is one) and then `excluded`: what a
    // COPY --exclude leaves out on top of the context's ignore file.
    Result<std::filesystem::path> write_ignore_file(
        const std::optional<std::filesystem::path>& base,
        const std::vector<std::string>& excluded) const;

  private:
    explicit BuildScratch(std::filesystem::path path) : path_(std::move(path)) {}

    std::filesystem::path path_;
};

}  // namespace kelvo::builder
