/*
 * Decides a build file's format from its name and the start of its text, without parsing either.
 * Any single sign of a KImagefile is enough; everything else counts as a Dockerfile.
 */
#include "views/validate_format.hpp"

#include <algorithm>
#include <array>

#include "kelvo/platform/unicode_text.hpp"

namespace kelvo::cli {
namespace {

constexpr std::array<std::string_view, 5> kKImagefileKeys{
    "version:", "runtime:", "base:", "stages:", "wasm:"};

// The text after the last ".", unless that dot starts the name (".yaml" has none).
std::string_view extension(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    // "Dockerfile" and ".yaml" both give an empty extension, while "a.b.yml" gives "yml".
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return file_name.substr(dot + 1);
}

}  // namespace

BuildFileFormat decide_format(std::string_view file_name, std::string_view text) {
    const std::string_view ext = extension(file_name);
    const std::string_view start = platform::trim_white_space(text);
    // The checks are case-sensitive. Text beginning "  base: x" counts as a KImagefile whatever
    // the file is called.
    const bool kimagefile =
        file_name.contains("KImagefile") || ext == "yaml" || ext == "yml" ||
        std::ranges::any_of(kKImagefileKeys, [&](auto key) { return start.starts_with(key); });
    return kimagefile ? BuildFileFormat::KImagefile : BuildFileFormat::Dockerfile;
}

}  // namespace kelvo::cli
