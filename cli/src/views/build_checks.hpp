#pragma once
// What the wizard checks of a configuration before it lets a build start: the values buildah
// would refuse only after the whole build has run, or that the build would stop on at once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/templates.hpp"

namespace kelvo::cli {

// Why `tag` cannot name an image (a repository of lower-case path components, optionally
// behind a registry host, then an optional tag; no digest), or none when it can.
std::optional<std::string> tag_problem(std::string_view tag);

// Why buildah would refuse `format`, or none for "oci" and "docker".
std::optional<std::string> format_problem(std::string_view format);

// Why `target` names no stage of `stages` (by name or index), or none when it does.
std::optional<std::string> target_problem(std::string_view target,
                                          const std::vector<builder::Stage>& stages);

// The stages a build of this source would read: the template's text, the chosen file, or
// the build file the builder finds in `context`. None when they cannot be read: the build
// then reports why.
std::optional<std::vector<builder::Stage>> source_stages(
    const std::filesystem::path& context, const std::optional<std::filesystem::path>& file,
    const std::optional<builder::Runtime>& runtime);

}  // namespace kelvo::cli
