/*
 * Provides the reader's ASCII-only text helpers and its error builders. The trims strip only the
 * characters is_blank accepts, and the case functions map each byte on its own. An error either
 * carries a line and a one-based character column, worked out from a pointer into the line's text,
 * or carries line and column zero when the message is about a whole instruction.
 */
#include "syntax_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace kelvo::builder::dockerfile::syntax {
namespace {

// A UTF-8 byte of the form 10xxxxxx continues a character rather than starting one.
bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters before `offset`, plus one: the column a person counts.
std::size_t column_of(std::string_view line_text, std::size_t offset) {
    // Counting only the bytes that start a character gives characters, not bytes. For `é=` (bytes
    // C3 A9 3D), offset 2 counts one start byte, so the '=' is at column 2.
    const auto prefix = line_text.substr(0, offset);
    return static_cast<std::size_t>(
               std::ranges::count_if(prefix, [](char c) { return !is_continuation_byte(c); })) +
           1;
}

}  // namespace

std::string_view trim_leading_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        // Casting to unsigned char first keeps bytes above 127 from reaching tolower as negative
        // values, which the C library does not accept.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lower;
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return upper;
}

SyntaxError positioned_error(std::size_t line, std::string_view line_text, const char* where,
                             std::string_view message) {
    // `where` must point into line_text's own buffer or one past its end, because the offset is a
    // pointer difference.
    const auto offset = static_cast<std::size_t>(where - line_text.data());
    return SyntaxError{
        .line = line, .column = column_of(line_text, offset), .message = std::string(message)};
}

SyntaxError syntax_error(std::size_t line, std::string_view line_text, const char* where,
                         std::string_view expected) {
    return positioned_error(line, line_text, where, fmt::format("expected {}", expected));
}

SyntaxError unable_to_parse(std::string_view message) {
    return SyntaxError{.line = 0, .column = 0, .message = std::string(message)};
}

}  // namespace kelvo::builder::dockerfile::syntax
