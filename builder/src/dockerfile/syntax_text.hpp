#pragma once
// Blanks and letter case as the reader sees them: ASCII only, since every word the syntax
// gives a meaning to is ASCII.

#include <string>
#include <string_view>

namespace kelvo::builder::dockerfile::syntax {

// Blanks separate words on a line; a line break is never one of them.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view trim_leading_blanks(std::string_view text);
std::string_view trim_trailing_blanks(std::string_view text);

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
