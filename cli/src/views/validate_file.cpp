/*
 * Turns a chosen path into a ValidationResult. It checks that the path exists, reads the file,
 * decides between KImagefile and Dockerfile from the name and the text, and parses it. Every
 * failure becomes Invalid, carrying the display form of the path. A Dockerfile also has its
 * substituted values checked and is summarised stage by stage. A KImagefile is summarised as text.
 */
#include "views/validate_file.hpp"

#include <string>
#include <system_error>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/kimage/parse.hpp"
#include "kelvo/builder/value_check.hpp"
#include "kelvo/platform/utf8.hpp"
#include "views/validate_format.hpp"
#include "views/validate_summary.hpp"

namespace kelvo::cli {

using Result = ValidationResult;

namespace {

Result validate_dockerfile(std::string path, std::string_view text) {
    auto dockerfile = builder::dockerfile::parse(text);
    if (!dockerfile) {
        return Result::Invalid{std::move(path), dockerfile.error().message()};
    }
    // The values a build would substitute fail here as they would there.
    if (auto values = builder::check_values(*dockerfile); !values) {
        // A file that parses can still fail here, and it is then reported as Invalid in the same
        // way as a parse error.
        return Result::Invalid{std::move(path), values.error().message()};
    }
    return Result::ValidDockerfile{std::move(path), summarize_stages(*dockerfile)};
}

Result validate_kimagefile(std::string path, std::string_view text) {
    auto image = builder::kimage::parse_kimagefile(text);
    if (!image) {
        return Result::Invalid{std::move(path), image.error().message()};
    }
    return Result::ValidKImagefile{std::move(path), summarize_kimage(*image)};
}

}  // namespace

ValidationResult validate_file(const std::filesystem::path& path) {
    std::string shown = platform::path_to_display(path);
    std::error_code error;
    // A dangling symbolic link counts as missing too.
    if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) {
        return Result::Invalid{std::move(shown), "File not found"};
    }
    // Reading can still fail after the check, for example on a file that is not a regular one or
    // that vanished meanwhile.
    const auto text = builder::read_build_file(path);
    if (!text) {
        return Result::Invalid{std::move(shown), "Failed to read file: " + text.error().message()};
    }
    // Only the file name is matched, so a directory whose name contains "KImagefile" does not
    // change the outcome.
    if (decide_format(path.filename().native(), *text) == BuildFileFormat::KImagefile) {
        return validate_kimagefile(std::move(shown), *text);
    }
    return validate_dockerfile(std::move(shown), *text);
}

}  // namespace kelvo::cli
