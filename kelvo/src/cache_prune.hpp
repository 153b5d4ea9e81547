#pragma once
// `kelvo cache prune`: removes the images the build cache keeps.

#include "command_line.hpp"

namespace kelvo::tool {

// Prints how many were removed (and kept, when buildah refused some); the exit status: 0, or 1
// with the error on standard error.
int run_cache_prune(const CachePruneRequest& request);

}  // namespace kelvo::tool
