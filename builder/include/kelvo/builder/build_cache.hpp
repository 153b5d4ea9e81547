#pragma once
// The instruction cache's images in buildah's storage: what a rebuild starts from instead of
// running unchanged steps again. Each is named "localhost/kelvo-cache:<key>".

#include <chrono>
#include <cstddef>
#include <optional>

#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

struct CachePruned {
    std::size_t removed = 0;
    // Still used by a container, or refused by buildah for another reason.
    std::size_t kept = 0;
    bool operator==(const CachePruned&) const = default;
};

// Removes the cache's images; with `older_than`, only those created longer ago. An image that
// also carries other names (the final image of a build) keeps them and stays as that image.
// Fails with `BuildahNotFound` without a usable buildah, and with `CacheError` when buildah
// cannot list its images.
Result<CachePruned> prune_cache(std::optional<std::chrono::seconds> older_than = std::nullopt);
Result<CachePruned> prune_cache(const buildah::BuildahExecutor& executor,
                                std::optional<std::chrono::seconds> older_than);

}  // namespace kelvo::builder
