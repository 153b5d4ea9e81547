#pragma once
// The entry point of the library: one build of one context directory, configured through
// setters that chain on rvalues and consumed by `build`:
//
//     auto builder = ImageBuilder::create("/src/app");
//     auto result = std::move(*builder).tag("app:1").format("oci").build();

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "kelvo/builder/build_lineage.hpp"
#include "kelvo/builder/buildah/auth_file.hpp"
#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"
#include "kelvo/builder/events.hpp"
#include "kelvo/builder/kimage/types.hpp"
#include "kelvo/builder/templates.hpp"

namespace kelvo::builder {

// Held in memory only: never logged, never shown, never put on a command line.
using RegistryAuth = buildah::RegistryAuth;

struct BuildOptions {
    // Absent: the build produces no events.
    OptionalEventSender event_sender{};
    std::filesystem::path context{};
    // The first names the final image; all are applied and, with `push`, pushed.
    std::vector<std::string> tags{};
    std::optional<std::filesystem::path> dockerfile{};
    std::optional<std::filesystem::path> kimagefile{};
    // The last stage to build, by name or index.
    std::optional<std::string> target{};
    std::optional<RegistryAuth> registry_auth{};
    // Handed to every commit.
    std::optional<std::string> format{};
    // Tried for base images that name no registry.
    std::optional<std::string> default_registry{};
    // Values for the build file's ARGs; RUN commands see them for that command only.
    StringMap build_args{};
    bool push = false;
    // Asks buildah for the final image's size once it is built (and pushed).
    bool report_size = false;
    bool squash = false;
    // How many stages that do not depend on each other may run at once; 0 for one per core,
    // 1 for strictly one after the other.
    std::size_t jobs = 0;
    // Reuses the results of unchanged steps stored by earlier builds and stores this build's
    // (see build_cache.hpp); a cache failure only warns.
    bool cache = false;
    std::optional<Runtime> runtime{};
    // A stop request ends the running buildah command and everything it started, then the
    // build removes what it made and fails with `Cancelled`.
    std::stop_token stop{};
};

struct BuildResult {
    // What buildah printed when committing the final image, trimmed.
    std::string image_id;
    std::vector<std::string> tags;
    // The tags, or the name the build gave an untagged image.
    std::vector<std::string> images{};
    // With `report_size`, as buildah shows it, when buildah could tell.
    std::optional<std::string> size{};
    // Monotonic, from the start of the build to just before BuildComplete.
    std::uint64_t build_time_ms = 0;
    bool operator==(const BuildResult&) const = default;
};

class ImageBuilder {
  public:
    // Fails with `ContextRead` when `context` does not exist (a regular file passes) and with
    // `BuildahNotFound` when no buildah of the minimum version is installed.
    static Result<ImageBuilder> create(std::filesystem::path context);

    ImageBuilder event_sender(EventSender sender) &&;
    // Appends; duplicates are kept.
    ImageBuilder tag(std::string tag) &&;
    ImageBuilder dockerfile(std::filesystem::path path) &&;
    ImageBuilder kimagefile(std::filesystem::path path) &&;
    ImageBuilder target(std::string target) &&;
    ImageBuilder registry_auth(RegistryAuth auth) &&;
    ImageBuilder format(std::string format) &&;
    ImageBuilder default_registry(std::string registry) &&;
    // Merges: a name already present takes the new value, other names stay.
    ImageBuilder build_args(const StringMap& args) &&;
    ImageBuilder push(bool push) &&;
    ImageBuilder report_size(bool report) &&;
    ImageBuilder squash(bool squash) &&;
    ImageBuilder jobs(std::size_t jobs) &&;
    ImageBuilder cache(bool cache) &&;
    ImageBuilder runtime(Runtime runtime) &&;
    ImageBuilder stop_token(std::stop_token stop) &&;

    const BuildOptions& options() const { return options_; }

    // Resolves the build source (a runtime template, the KImagefile option, a KImagefile in
    // the context, else the Dockerfile), builds its stages up to the target with buildah,
    // commits, tags and optionally pushes the image. A failed build removes the containers
    // and intermediate images it made; a committed final image stays. With an event sender,
    // the last event is always exactly one `BuildComplete` or `BuildFailed` (the error's
    // message), sent once everything the build made for itself is gone.
    Result<BuildResult> build() &&;

  private:
    ImageBuilder(std::filesystem::path context, buildah::BuildahExecutor executor);

    // The build without its closing event and its time.
    Result<BuildResult> build_image();
    Result<Dockerfile> resolve_source() const;
    Result<Dockerfile> build_from_kimagefile(const std::filesystem::path& file) const;
    // Runtime template, WASM refusal, or build directives replaced by nested builds and then
    // the conversion.
    Result<Dockerfile> resolve_kimage(kimage::KImage image,
                                      const std::filesystem::path& file) const;
    // Builds the image a build directive asks for and gives its name.
    Result<std::string> nested_build(const std::string& name,
                                     const kimage::KBuildContext& directive,
                                     const BuildLineage& lineage) const;

    std::optional<std::filesystem::path> find_ignore_file() const;
    void warn_unused_build_args(const Dockerfile& dockerfile, std::span<const Stage> stages);

    BuildOptions options_;
    buildah::BuildahExecutor executor_;
    BuildLineage lineage_;
    // Sets this build's temporary names apart from those of every other build.
    std::string build_id_;
};

}  // namespace kelvo::builder
