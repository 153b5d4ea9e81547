#pragma once
// The built-in runtime templates: ready-made Dockerfiles for common application runtimes.

#include <optional>
#include <span>
#include <string_view>

namespace kelvo::builder {

enum class Runtime { Node20, Node22, Python312, Python313, Rust, Go, Deno, Bun };

struct RuntimeInfo {
    std::string_view name;  // canonical
    std::string_view description;
    // Project files that characterise such a project; shown to the user, never inspected.
    std::span<const std::string_view> detect_files;
    Runtime runtime;
};

// The runtime a user-given name selects: the canonical names and their aliases
// ("node", "nodejs20", "python3.12", "golang", "rs", …), in any letter case; no trimming.
std::optional<Runtime> find_runtime(std::string_view name);

// One row per runtime, in the order of Runtime.
std::span<const RuntimeInfo> list_runtimes();

const RuntimeInfo& runtime_info(Runtime runtime);

// The template's Dockerfile text, to be parsed like any user's Dockerfile.
std::string_view runtime_dockerfile(Runtime runtime);

}  // namespace kelvo::builder
