#pragma once
// Everything a bench makes: a directory for build contexts and, in buildah's storage, a base
// image, containers and images whose names all carry one id. All of it goes with the
// workspace, whatever state the runs left behind.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::bench {

// Relative path and content of each file of a build context.
using ContextFiles = std::vector<std::pair<std::string, std::string>>;

class BenchWorkspace {
  public:
    // Makes the directory and the base image: scratch plus the static busybox, made offline
    // by tests/support/make-base-image. The error says which step failed and why.
    static std::expected<std::unique_ptr<BenchWorkspace>, std::string> create();

    BenchWorkspace(const BenchWorkspace&) = delete;
    BenchWorkspace& operator=(const BenchWorkspace&) = delete;
    ~BenchWorkspace();

    // "kelvo-bench-<what>-<id>": lower case, so it serves as image, container and stage name.
    [[nodiscard]] std::string name(std::string_view what) const;
    // The base image as a build file names it.
    [[nodiscard]] std::string base_image() const;

    // A new directory `directory` in the workspace holding `files`.
    [[nodiscard]] std::expected<std::filesystem::path, std::string> context(
        std::string_view directory, const ContextFiles& files) const;

  private:
    BenchWorkspace(std::string id, std::filesystem::path root);

    std::string id_;
    std::filesystem::path root_;
};

}  // namespace kelvo::bench
