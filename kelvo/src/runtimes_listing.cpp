/*
 * Renders the `kelvo runtimes` output: an aligned list of all templates, or one template's
 * Dockerfile.
 */
#include "runtimes_listing.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvo::tool {

// Two passes over list_runtimes: the first finds the longest name, the second pads every name to
// that width.
std::string format_runtime_list() {
    std::size_t width = 0;
    for (const auto& info : builder::list_runtimes()) {
        width = std::max(width, info.name.size());
    }
    std::string text;
    for (const auto& info : builder::list_runtimes()) {
        text += fmt::format("{:<{}}  {}\n", info.name, width, info.description);
    }
    return text;
}

std::string format_runtime_dockerfile(builder::Runtime runtime) {
    std::string text(builder::runtime_dockerfile(runtime));
    // An empty template stays empty rather than becoming a lone newline.
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

}  // namespace kelvo::tool
