/*
 * Checks the digest part of an image reference. `is_acceptable_image_digest` takes what follows
 * the last '@', and `is_digest` splits it at the first ':' into an algorithm and an encoded part.
 * The algorithm must be lower-case alphanumeric components joined by single separators, and the
 * encoded part may use only the allowed characters. sha256 and sha512 also demand lower-case hex
 * of exactly 64 or 128 digits; any other algorithm passes on the character check alone.
 */
#include "syntax_digest.hpp"

#include <algorithm>

namespace kelvo::builder::dockerfile::syntax {
namespace {

bool is_lower_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool is_lower_hex(char c) {
    return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9');
}
bool is_encoded_char(char c) {
    return is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '=' || c == '_' || c == '-';
}
bool is_separator(char c) {
    return c == '+' || c == '.' || c == '_' || c == '-';
}

bool is_algorithm(std::string_view algorithm) {
    bool after_separator = true;  // a component must come first
    for (const char c : algorithm) {
        if (is_lower_alnum(c)) {
            after_separator = false;
        } else if (is_separator(c) && !after_separator) {
            after_separator = true;
        } else {
            return false;
        }
    }
    // Starting true makes a leading separator fail, and the middle branch makes two separators in
    // a row fail. This final test refuses an empty algorithm and one ending in a separator: "" and
    // "sha256+" fail, "a.b+c" passes.
    return !after_separator;
}

bool is_hex_of_length(std::string_view text, std::size_t length) {
    return text.size() == length && std::ranges::all_of(text, is_lower_hex);
}

bool is_digest(std::string_view digest) {
    const auto colon = digest.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto algorithm = digest.substr(0, colon);
    const auto encoded = digest.substr(colon + 1);
    if (!is_algorithm(algorithm) || encoded.empty() ||
        !std::ranges::all_of(encoded, is_encoded_char)) {
        return false;
    }
    // The algorithm is compared exactly, so "SHA256" already failed `is_algorithm` and never
    // reaches these length checks.
    if (algorithm == "sha256") {
        return is_hex_of_length(encoded, 64);
    }
    if (algorithm == "sha512") {
        return is_hex_of_length(encoded, 128);
    }
    return true;
}

}  // namespace

bool is_acceptable_image_digest(std::string_view image) {
    // The last '@' is used, so in "a@b@sha256:..." only the text after the final '@' is judged. An
    // image with no '@' has no digest and is accepted.
    const auto at = image.rfind('@');
    if (at == std::string_view::npos) {
        return true;
    }
    const auto digest = image.substr(at + 1);
    // A '$' anywhere in the digest skips the check entirely.
    return digest.find('$') != std::string_view::npos || is_digest(digest);
}

}  // namespace kelvo::builder::dockerfile::syntax
