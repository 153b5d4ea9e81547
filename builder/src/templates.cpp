// The runtime template table and the lookup of a runtime by a user-given name.

#include "kelvo/builder/templates.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "kelvo/platform/unicode_text.hpp"

namespace kelvo::builder {

namespace {

// Shared by the table entries below; both Node versions use the same list, and so do both Python
// versions.
constexpr std::array<std::string_view, 1> kNodeFiles{"package.json"};
constexpr std::array<std::string_view, 3> kPythonFiles{"requirements.txt", "pyproject.toml",
                                                       "setup.py"};
constexpr std::array<std::string_view, 1> kRustFiles{"Cargo.toml"};
constexpr std::array<std::string_view, 1> kGoFiles{"go.mod"};
constexpr std::array<std::string_view, 2> kDenoFiles{"deno.json", "deno.jsonc"};
constexpr std::array<std::string_view, 1> kBunFiles{"bun.lockb"};

// Entries must stay in the order of Runtime, because runtime_info indexes this array by the enum's
// value.
constexpr std::array<RuntimeInfo, 8> kRuntimes{{
    {"node20", "Node.js 20 (LTS) - Alpine-based, production optimized", kNodeFiles,
     Runtime::Node20},
    {"node22", "Node.js 22 (Current) - Alpine-based, production optimized", kNodeFiles,
     Runtime::Node22},
    {"python312", "Python 3.12 - Slim Debian-based with pip", kPythonFiles, Runtime::Python312},
    {"python313", "Python 3.13 - Slim Debian-based with pip", kPythonFiles, Runtime::Python313},
    {"rust", "Rust - Static musl binary, minimal Alpine runtime", kRustFiles, Runtime::Rust},
    {"go", "Go - Static binary, minimal Alpine runtime", kGoFiles, Runtime::Go},
    {"deno", "Deno - Official runtime with TypeScript support", kDenoFiles, Runtime::Deno},
    {"bun", "Bun - Fast JavaScript runtime and bundler", kBunFiles, Runtime::Bun},
}};

struct Alias {
    std::string_view name;
    Runtime runtime;
};

// The bare "node" and "python" select the older, long-term version.
constexpr auto kAliases = std::to_array<Alias>({
    {"node20", Runtime::Node20},
    {"node-20", Runtime::Node20},
    {"nodejs20", Runtime::Node20},
    {"node", Runtime::Node20},
    {"node22", Runtime::Node22},
    {"node-22", Runtime::Node22},
    {"nodejs22", Runtime::Node22},
    {"python312", Runtime::Python312},
    {"python-312", Runtime::Python312},
    {"python3.12", Runtime::Python312},
    {"python", Runtime::Python312},
    {"python313", Runtime::Python313},
    {"python-313", Runtime::Python313},
    {"python3.13", Runtime::Python313},
    {"rust", Runtime::Rust},
    {"rs", Runtime::Rust},
    {"go", Runtime::Go},
    {"golang", Runtime::Go},
    {"deno", Runtime::Deno},
    {"bun", Runtime::Bun},
});

// Four bytes for each of the ten letters of "python-312", the longest alias, gives 40.
constexpr std::size_t kLongestMatchable = 4 * std::string_view("python-312").size();

}  // namespace

std::optional<Runtime> find_runtime(std::string_view name) {
    // Lower-casing never drops a code point, so nothing longer than four bytes per letter of
    // the longest alias can match; this also keeps huge texts away from the Unicode library.
    if (name.size() > kLongestMatchable) {
        return std::nullopt;
    }
    // Matching is exact equality after lower-casing, so "Node" and "PYTHON3.12" are found, but "
    // node" with a leading space is not.
    const std::string lowered = platform::to_lower(name);
    // A linear scan over all 20 aliases; each name occurs once, so at most one can match.
    for (const Alias& alias : kAliases) {
        if (alias.name == lowered) {
            return alias.runtime;
        }
    }
    return std::nullopt;
}

std::span<const RuntimeInfo> list_runtimes() {
    // The span views the static table, so it stays valid for the whole run of the program.
    return kRuntimes;
}

const RuntimeInfo& runtime_info(Runtime runtime) {
    // runtime must be one of the eight enumerators, since its cast value indexes the table
    // directly.
    return kRuntimes[static_cast<std::size_t>(runtime)];
}

}  // namespace kelvo::builder
