#pragma once
// Finding an installed buildah that is new enough. Nothing is ever installed or downloaded.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/buildah/install_error.hpp"

namespace kelvo::builder::buildah {

inline constexpr std::string_view kMinimumBuildahVersion = "1.28.0";

struct BuildahInfo {
    std::filesystem::path path;
    std::string version;  // as parsed from --version, such as "1.33.7"
    bool operator==(const BuildahInfo&) const = default;
};

class BuildahInstaller {
  public:
    // The home directory comes from $HOME, else from the password database.
    BuildahInstaller();
    // Absent `home`: the home directory is unknown.
    explicit BuildahInstaller(std::optional<std::filesystem::path> home);

    // ~/.kelvo/bin, or /usr/local/lib/kelvo without a home directory.
    const std::filesystem::path& install_dir() const { return install_dir_; }
    const std::string& min_version() const { return min_version_; }

    // The fixed places, the install directory's buildah first, each path once.
    std::vector<std::filesystem::path> candidate_paths() const;

    // Searches `candidate_paths()`, then the command search path; see the free function.
    std::expected<BuildahInfo, InstallError> find_buildah() const;

  private:
    std::optional<std::filesystem::path> home_;
    std::filesystem::path install_dir_;
    std::string min_version_{kMinimumBuildahVersion};
};

// The first candidate that is a regular file (links followed) and reports a version wins;
// failing that, the path printed by `which buildah`, or by `sh -c "command -v buildah"` when
// which fails (not when which cannot be started at all). The winner must be at least
// `min_version`: `VersionTooOld` otherwise, `NotFound` when nothing reported a version.
std::expected<BuildahInfo, InstallError> find_buildah(
    std::span<const std::filesystem::path> candidates, std::string_view min_version);

// Runs `program --version`: `ExecutionFailed` when it cannot start or exits non-zero (with its
// trimmed error output), else what `parse_version` makes of its output. The answer is kept for
// as long as the file stays the same, also for later processes (in $XDG_CACHE_HOME/kelvo, or
// ~/.cache/kelvo).
std::expected<std::string, InstallError> get_version(const std::filesystem::path& program);

}  // namespace kelvo::builder::buildah
