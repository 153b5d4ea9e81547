/*
 * Runs `kelvo cache prune`: calls prune_cache with the optional age limit and reports the counts
 * on stdout, or the error on stderr.
 */
#include "cache_prune.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <kelvo/builder/build_cache.hpp>

namespace kelvo::tool {

int run_cache_prune(const CachePruneRequest& request) {
    const auto pruned = builder::prune_cache(request.older_than);
    if (!pruned) {
        std::fputs(fmt::format("error: {}\n", pruned.error().message()).c_str(), stderr);
        return 1;
    }
    std::string text =
        fmt::format("Removed {} cache image{}", pruned->removed, pruned->removed == 1 ? "" : "s");
    // Kept images are mentioned only when there are any, e.g. "Removed 3 cache images, kept 1
    // still in use".
    if (pruned->kept > 0) {
        text += fmt::format(", kept {} still in use", pruned->kept);
    }
    std::fputs((text + "\n").c_str(), stdout);
    return 0;
}

}  // namespace kelvo::tool
