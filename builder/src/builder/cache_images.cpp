// Listing, finding and pruning the instruction cache's images.

#include "cache_images.hpp"

#include <fmt/format.h>

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <nlohmann/json.hpp>

#include "kelvo/builder/build_cache.hpp"
#include "kelvo/builder/buildah/installer.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

constexpr std::string_view kCacheNamePrefix = "localhost/kelvo-cache:";

}  // namespace

// For example key "abc" gives "localhost/kelvo-cache:abc".
std::string cache_image_name(std::string_view key) {
    return fmt::format("{}{}", kCacheNamePrefix, key);
}

// Runs `buildah images --json --no-trunc` and keeps one CacheImage for each name with the cache
// prefix, so an image carrying two cache names yields two entries with the same id.
Result<std::vector<CacheImage>> list_cache_images(const buildah::BuildahExecutor& executor) {
    auto command = buildah::BuildahCommand::subcommand("images");
    command.args.insert(command.args.end(), {"--json", "--no-trunc"});
    auto listed = executor.execute(command);
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    // A failure to run buildah passes through as its own error; a run that exits non-zero becomes
    // a CacheError carrying buildah's trimmed stderr.
    if (listed->exit_code != 0) {
        return std::unexpected(
            BuildError::CacheError{fmt::format("buildah cannot list its images: {}",
                                               platform::trim_white_space(listed->stderr_text))});
    }
    // Parsing without exceptions yields a discarded value on malformed text, which the array check
    // below turns into a CacheError.
    const auto document = nlohmann::json::parse(listed->stdout_text, nullptr, false);
    if (!document.is_array()) {
        return std::unexpected(
            BuildError::CacheError{"buildah listed its images in a form kelvo does not read"});
    }
    std::vector<CacheImage> images;
    for (const auto& image : document) {
        const auto id = image.value("id", std::string());
        const auto names = image.value("names", nlohmann::json::array());
        // Images with no id or no list of names are skipped, not reported.
        if (id.empty() || !names.is_array()) {
            continue;
        }
        for (std::size_t index = 0; index < names.size(); ++index) {
            const auto& name = names[index];
            if (!name.is_string() || !name.get<std::string>().starts_with(kCacheNamePrefix)) {
                continue;
            }
            const std::string text = name.get<std::string>();
            images.push_back(CacheImage{
                .key = text.substr(kCacheNamePrefix.size()),
                .id = id.starts_with("sha256:") ? id.substr(7) : id,
                .created = image.value("created", std::int64_t{0}),
                .named_first = index == 0,
            });
        }
    }
    return images;
}

// When one key is listed more than once, insert_or_assign keeps the last entry.
Result<CacheIndex> CacheIndex::load(const buildah::BuildahExecutor& executor) {
    auto images = list_cache_images(executor);
    if (!images) {
        return std::unexpected(std::move(images.error()));
    }
    CacheIndex index;
    for (CacheImage& image : *images) {
        // The key is copied first because `image` is moved in the same call.
        std::string key = image.key;
        index.images_.insert_or_assign(std::move(key), std::move(image));
    }
    return index;
}

std::optional<std::string> CacheIndex::find(const std::string& key) const {
    const auto found = images_.find(key);
    return found == images_.end() ? std::nullopt : std::optional(found->second.id);
}

bool CacheIndex::named_first(const std::string& key) const {
    const auto found = images_.find(key);
    return found != images_.end() && found->second.named_first;
}

// Locates the buildah binary itself and reports BuildahNotFound when it cannot. Otherwise it
// prunes with an executor for that binary.
Result<CachePruned> prune_cache(std::optional<std::chrono::seconds> older_than) {
    auto buildah = buildah::BuildahInstaller().find_buildah();
    if (!buildah) {
        return std::unexpected(BuildError::BuildahNotFound{buildah.error().message()});
    }
    return prune_cache(buildah::BuildahExecutor{.buildah_path = std::move(buildah->path)},
                       older_than);
}

Result<CachePruned> prune_cache(const buildah::BuildahExecutor& executor,
                                std::optional<std::chrono::seconds> older_than) {
    auto images = list_cache_images(executor);
    if (!images) {
        return std::unexpected(std::move(images.error()));
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    CachePruned pruned;
    for (const CacheImage& image : *images) {
        // With a limit, only images at least that old go. Now 1000, created 900 and a limit of 300
        // seconds give an age of 100, so the image is skipped and counted nowhere. Without a limit
        // every cache image is removed.
        if (older_than && now - image.created < older_than->count()) {
            continue;
        }
        // By name: an image that is also a build's final image only loses this name.
        auto removed = executor.execute(buildah::BuildahCommand::rmi(cache_image_name(image.key)));
        // Each failure is counted as kept and logged, and pruning goes on with the next image;
        // when buildah could not run at all, that error's message is logged instead of stderr.
        if (removed && removed->exit_code == 0) {
            ++pruned.removed;
        } else {
            ++pruned.kept;
            log::warn(kBuilderLogTarget, "Cache image {} stays: {}", image.key,
                      removed ? removed->stderr_text : removed.error().message());
        }
    }
    return pruned;
}

}  // namespace kelvo::builder
