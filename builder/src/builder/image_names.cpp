// Names of the images a build commits.

#include "image_names.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace kelvo::builder {
namespace {

bool is_lower_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A path component of an image name: lower-case letters and digits in runs joined by one '.',
// one or two '_', or any number of '-'.
bool is_name_component(std::string_view name) {
    // Requiring a letter or digit at both ends keeps separators between runs only, and it is also
    // what stops the inner while loop below before the end of the string.
    if (name.empty() || !is_lower_alnum(name.front()) || !is_lower_alnum(name.back())) {
        return false;
    }
    for (std::size_t i = 0; i < name.size();) {
        if (is_lower_alnum(name[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (!is_lower_alnum(name[i])) {
            ++i;
        }
        const std::string_view separator = name.substr(start, i - start);
        // A separator made only of '-' passes at any length, so "a---b" is accepted while "a..b"
        // and "a___b" are not.
        const bool dashes = separator.find_first_not_of('-') == std::string_view::npos;
        if (!dashes && separator != "." && separator != "_" && separator != "__") {
            return false;
        }
    }
    return true;
}

std::uint32_t fnv1a(std::string_view text) {
    // These are the 32-bit FNV-1a offset basis and prime; the product wraps modulo 2^32 in the
    // unsigned type.
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // The cast keeps bytes above 0x7F from being sign-extended before the XOR.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

std::string image_name_part(std::string_view name) {
    if (is_name_component(name)) {
        return std::string(name);
    }
    std::string part;
    for (const char c : name) {
        // Only ASCII capitals are lowered; every other byte outside [a-z0-9], including non-ASCII
        // bytes, becomes '-'.
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        part += is_lower_alnum(lower) ? lower : '-';
    }
    // Trailing dashes go so the joining '-' is never doubled: "My App!" gives "my-app-" then
    // "my-app", and the result is "my-app-" followed by eight hex digits.
    while (!part.empty() && part.back() == '-') {
        part.pop_back();
    }
    return fmt::format("{}{}{:08x}", part, part.empty() ? "" : "-", fnv1a(name));
}

std::uint64_t unix_seconds() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // A clock set before the epoch gives a negative count, clamped here to 0.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::string new_build_id() {
    std::random_device random;
    // The value is cut to 32 bits and zero-padded, so the id is always exactly eight digits.
    return fmt::format("{:08x}", static_cast<std::uint32_t>(random()));
}

std::string intermediate_image_name(std::string_view stage_key, std::string_view build_id) {
    return fmt::format("kelvo-build-stage-{}:{}", image_name_part(stage_key), build_id);
}

std::string default_image_name() {
    return fmt::format("kelvo-build:{}", unix_seconds());
}

std::string nested_image_name(std::string_view name, std::string_view build_id) {
    // The tag carries both the seconds and the build id, so two builds of one name in the same
    // second still differ.
    return fmt::format("kelvo-build-dep-{}:{}-{}", image_name_part(name), unix_seconds(), build_id);
}

}  // namespace kelvo::builder
