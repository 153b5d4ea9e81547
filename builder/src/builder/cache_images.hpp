#pragma once
// Finding the instruction cache's images by key.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// "localhost/kelvo-cache:<key>".
std::string cache_image_name(std::string_view key);

struct CacheImage {
    std::string key;
    std::string id;            // 64 hexadecimal digits
    std::int64_t created = 0;  // seconds since the Unix epoch
    // The cache's name is the image's first: buildah shows that one as the image's own name.
    bool named_first = false;
};

// Every cache image in buildah's storage; `CacheError` when buildah cannot list them.
Result<std::vector<CacheImage>> list_cache_images(const buildah::BuildahExecutor& executor);

// The cache as one build sees it when it starts: read once, then looked up per step.
class CacheIndex {
  public:
    static Result<CacheIndex> load(const buildah::BuildahExecutor& executor);
    // The image id stored under `key`.
    std::optional<std::string> find(const std::string& key) const;
    // Whether `key`'s name is its image's first name.
    bool named_first(const std::string& key) const;

  private:
    std::map<std::string, CacheImage> images_;
};

}  // namespace kelvo::builder
