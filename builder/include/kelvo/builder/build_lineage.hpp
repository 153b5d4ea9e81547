#pragma once
// The builds in progress above a nested build. A build directive that leads back to one of
// them would start nested builds without end, so it is refused, and so is nesting beyond a
// fixed depth (a chain of distinct directories can be just as endless through links).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::builder {

// Nested builds may stack this many levels below the build that a client started.
inline constexpr std::size_t kMaxNestingDepth = 8;

// One build that is resolving its KImagefile: both paths canonical.
struct BuildInProgress {
    std::filesystem::path context;
    std::filesystem::path kimagefile;
    bool operator==(const BuildInProgress&) const = default;
};

struct BuildLineage {
    // The directive names that led from the outermost build to this one, outermost first
    // ("toplevel", "deps", ...); empty for a build that a client started.
    std::vector<std::string> names{};
    // The builds above this one, outermost first.
    std::vector<BuildInProgress> builds{};
    bool operator==(const BuildLineage&) const = default;
};

}  // namespace kelvo::builder
