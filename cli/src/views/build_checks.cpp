/*
 * Checks a build configuration before the wizard starts it: image tags against the image-name
 * grammar, the output format, and the target stage against the stages of the build source.
 * tag_problem splits a tag into an optional registry host, path components and a tag part, and
 * checks each with a regular expression. source_stages picks where the stages come from, and
 * stages_of reads and parses a build file. Each check returns a message, or none when the value
 * passes.
 */
#include "views/build_checks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <regex>
#include <system_error>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/kimage/converter.hpp"
#include "kelvo/builder/kimage/parse.hpp"

namespace kelvo::cli {
namespace {

// The grammar buildah and the registries share for image names.
const std::regex kHost(
    R"([a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)*(:[0-9]+)?)");
const std::regex kPathComponent(R"([a-z0-9]+((\.|_|__|-+)[a-z0-9]+)*)");
const std::regex kTag(R"([A-Za-z0-9_][A-Za-z0-9_.-]{0,127})");

// A first component names a registry host when a dot, a port or "localhost" says so.
bool names_host(std::string_view component) {
    // Consulted only for the first of two or more components, so "example.com/app" starts with a
    // host while a lone "app.v2" is a path component.
    return component.find_first_of(".:") != std::string_view::npos || component == "localhost";
}

bool matches(const std::regex& pattern, std::string_view text) {
    // regex_match needs the whole text to match, not just a part of it.
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::optional<std::vector<builder::Stage>> stages_of(const std::filesystem::path& file) {
    const auto text = builder::read_build_file(file);
    if (!text) {
        return std::nullopt;
    }
    // A KImagefile is parsed and converted into a Dockerfile to reach its stages; a file that
    // cannot be read, parsed or converted gives none.
    if (builder::is_kimagefile_name(file)) {
        auto image = builder::kimage::parse_kimagefile(*text);
        if (!image) {
            return std::nullopt;
        }
        auto dockerfile = builder::kimage::kimage_to_dockerfile(*image);
        return dockerfile ? std::optional(std::move(dockerfile->stages)) : std::nullopt;
    }
    auto dockerfile = builder::dockerfile::parse(*text);
    return dockerfile ? std::optional(std::move(dockerfile->stages)) : std::nullopt;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a failing check as false instead of throwing.
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::string> tag_problem(std::string_view tag) {
    const auto invalid = [&] { return fmt::format("'{}' is not a valid image name", tag); };
    if (tag.find('@') != std::string_view::npos) {
        return fmt::format("'{}': a tag cannot hold a digest", tag);
    }
    // The tag is what follows the last colon, unless that colon ends a registry port.
    std::string_view name = tag;
    const auto colon = tag.rfind(':');
    // In "registry:5000/app" the last colon has a '/' after it, so it ends a port and there is no
    // tag. In "registry:5000/app:v1" it has none, so "v1" is checked as the tag and the name is
    // "registry:5000/app". A trailing colon leaves an empty tag, which kTag rejects.
    if (colon != std::string_view::npos && tag.find('/', colon) == std::string_view::npos) {
        if (!matches(kTag, tag.substr(colon + 1))) {
            return fmt::format(
                "'{}': the part after ':' must be letters, digits, '_', '.' or '-', at most 128",
                tag);
        }
        name = tag.substr(0, colon);
    }
    std::vector<std::string_view> components;
    for (std::size_t start = 0;;) {
        const auto slash = name.find('/', start);
        // substr clamps its count, so with no slash left the last component runs to the end; two
        // slashes in a row give an empty component, which no pattern matches.
        components.push_back(name.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    std::size_t first_path = 0;
    if (components.size() > 1 && names_host(components.front())) {
        if (!matches(kHost, components.front())) {
            return invalid();
        }
        first_path = 1;
    }
    for (std::size_t i = first_path; i < components.size(); ++i) {
        if (matches(kPathComponent, components[i])) {
            continue;
        }
        // A component that matches only once lowered, such as "MyApp", gets the lower-case
        // message; anything else is invalid.
        std::string lowered(components[i]);
        std::ranges::transform(lowered, lowered.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        if (matches(kPathComponent, lowered)) {
            return fmt::format("'{}': the repository name must be lower-case", tag);
        }
        return invalid();
    }
    // The length counts the name without its tag.
    if (name.size() > 255) {
        return fmt::format("'{}': the name is longer than 255 characters", tag);
    }
    return std::nullopt;
}

std::optional<std::string> format_problem(std::string_view format) {
    if (format == "oci" || format == "docker") {
        return std::nullopt;
    }
    return fmt::format("'{}' is not a format: oci or docker", format);
}

std::optional<std::string> target_problem(std::string_view target,
                                          const std::vector<builder::Stage>& stages) {
    if (std::ranges::any_of(stages,
                            [&](const builder::Stage& stage) { return stage.matches(target); })) {
        return std::nullopt;
    }
    std::vector<std::string> known;
    for (const builder::Stage& stage : stages) {
        // Unnamed stages are listed by index, giving messages such as "No stage 'x' in the build
        // file (stages: builder, 1)".
        known.push_back(stage.name.value_or(std::to_string(stage.index)));
    }
    return fmt::format("No stage '{}' in the build file (stages: {})", target,
                       fmt::join(known, ", "));
}

std::optional<std::vector<builder::Stage>> source_stages(
    const std::filesystem::path& context, const std::optional<std::filesystem::path>& file,
    const std::optional<builder::Runtime>& runtime) {
    // A template runtime wins over a chosen file, and its stages come from the template's
    // Dockerfile text.
    if (runtime) {
        auto dockerfile = builder::dockerfile::parse(builder::runtime_dockerfile(*runtime));
        return dockerfile ? std::optional(std::move(dockerfile->stages)) : std::nullopt;
    }
    if (file) {
        return stages_of(*file);
    }
    // As the builder looks for a build file of its own.
    for (const char* name : {"KImagefile", "Dockerfile"}) {
        if (is_file(context / name)) {
            return stages_of(context / name);
        }
    }
    return std::nullopt;
}

}  // namespace kelvo::cli
