/*
 * Checks build files without building them. Each file is read with the same limits as a build and
 * parsed as a KImagefile or a Dockerfile, as its name decides. The result is one line giving
 * either the stage count or the error, with the error's line number when it has one. run_validate
 * prints one such line per file and returns 1 if any file failed.
 */
#include "validate_files.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <kelvo/builder/dockerfile/parser.hpp>
#include <kelvo/builder/kimage/parse.hpp>
#include <kelvo/builder/value_check.hpp>

#include "kelvo/builder/build_file.hpp"

namespace kelvo::tool {
namespace {

// The number of stages, or the error that makes the file invalid.
builder::Result<std::size_t> count_stages(const std::filesystem::path& file,
                                          const std::string& text) {
    // Only Dockerfiles go on to check_values; a KImagefile is checked by its parser alone.
    if (builder::is_kimagefile_name(file)) {
        auto image = builder::kimage::parse_kimagefile(text);
        if (!image) {
            return std::unexpected(std::move(image.error()));
        }
        // A KImagefile without a stages list counts as one stage.
        return image->stages ? image->stages->size() : std::size_t{1};
    }
    auto dockerfile = builder::dockerfile::parse(text);
    if (!dockerfile) {
        return std::unexpected(std::move(dockerfile.error()));
    }
    if (auto checked = builder::check_values(*dockerfile); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    return dockerfile->stages.size();
}

}  // namespace

Validation validate_file(const std::filesystem::path& file) {
    const std::string name = file.string();
    // As a build reads it: a FIFO, a device or a huge file is refused, not waited for.
    const auto text = builder::read_build_file(file);
    if (!text) {
        return {.valid = false,
                .line = fmt::format("{}: cannot be read: {}", name, text.error().message())};
    }
    const auto stages = count_stages(file, *text);
    if (!stages) {
        const builder::BuildError& error = stages.error();
        // An error that knows its line prints as "app/Dockerfile:7: message"; otherwise the line
        // part is left out.
        if (const auto line = error.line()) {
            return {.valid = false, .line = fmt::format("{}:{}: {}", name, *line, error.message())};
        }
        return {.valid = false, .line = fmt::format("{}: {}", name, error.message())};
    }
    // 1 gives "valid (1 stage)" and 3 gives "valid (3 stages)".
    return {.valid = true,
            .line = fmt::format("{}: valid ({} stage{})", name, *stages, *stages == 1 ? "" : "s")};
}

int run_validate(std::span<const std::filesystem::path> files) {
    int status = 0;
    // Checking goes on after a failure, so one run reports every invalid file.
    for (const auto& file : files) {
        const auto validation = validate_file(file);
        std::fputs((validation.line + "\n").c_str(), validation.valid ? stdout : stderr);
        if (!validation.valid) {
            status = 1;
        }
    }
    return status;
}

}  // namespace kelvo::tool
