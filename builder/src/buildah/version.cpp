/*
 * Pulls a version out of `--version` output and compares dotted versions by their numbers.
 * parse_version lowercases the trimmed text, takes the run of letters, digits, dots and hyphens
 * after the first "version", and accepts it only if it holds a dot, so the result comes back
 * lowercased.
 */
#include "kelvo/builder/buildah/version.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <kelvo/platform/unicode_text.hpp>
#include <optional>
#include <vector>

namespace kelvo::builder::buildah {

namespace {

bool is_version_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// Everything from the first hyphen is ignored, so "1.35.3-dev" gives [1, 35, 3]; an empty part
// ("1..2", "1."), trailing non-digits ("1.2rc") or a value beyond 32 bits gives nullopt.
std::optional<std::vector<std::uint32_t>> numbers(std::string_view version) {
    version = version.substr(0, version.find('-'));
    std::vector<std::uint32_t> parts;
    while (true) {
        const auto dot = version.find('.');
        const std::string_view part = version.substr(0, dot);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            return parts;
        }
        version.remove_prefix(dot + 1);
    }
}

}  // namespace

std::expected<std::string, InstallError> parse_version(std::string_view output) {
    const std::string_view trimmed = platform::trim_white_space(output);
    const std::string lower = platform::to_lower(trimmed);
    constexpr std::string_view kWord = "version";
    const auto at = lower.find(kWord);
    if (at != std::string::npos) {
        const std::string_view after =
            platform::trim_white_space(std::string_view(lower).substr(at + kWord.size()));
        // For "Version: 1.2.3 (x)" the word is found, ": 1.2.3 (x)" remains, and since ':' is not
        // a version character the run is empty; for "version 1.2.3 (x)" the run is "1.2.3".
        std::string_view run =
            after.substr(0, static_cast<std::size_t>(
                                std::ranges::find_if_not(after, is_version_char) - after.begin()));
        while (run.ends_with('-')) {
            run.remove_suffix(1);
        }
        if (run.find('.') != std::string_view::npos) {
            return std::string(run);
        }
    }
    return std::unexpected(
        InstallError::VersionParse{"Could not parse version from: " + std::string(trimmed)});
}

// An unreadable version never satisfies; an unreadable minimum always does. Worked: 1.10 against
// 1.9 compares [1,10] with [1,9], so it passes, while 1.2 against 1.2.0 is the shorter prefix and
// fails.
bool version_at_least(std::string_view version, std::string_view minimum) {
    const auto have = numbers(version);
    if (!have) {
        return false;
    }
    const auto need = numbers(minimum);
    if (!need) {
        return true;
    }
    // Lexicographic order: the first differing number decides, else the longer list.
    return !std::ranges::lexicographical_compare(*have, *need);
}

}  // namespace kelvo::builder::buildah
