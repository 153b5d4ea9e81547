#pragma once
// Unicode-aware operations on UTF-8 text. Invalid bytes count as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::platform {

// Full lower-casing, independent of the locale ("ΣΑΣ" becomes "σας", "İ" becomes "i̇").
std::string to_lower(std::string_view text);

// The White_Space property: ASCII blanks and line ends, NEL, NBSP, the U+2000 spaces, ...
bool is_white_space(char32_t code_point);

// `text` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// Terminal columns of one character: 0 for controls, combining marks and zero-width format
// characters, 2 for East Asian wide and fullwidth characters, 1 otherwise.
std::size_t code_point_width(char32_t code_point);

// The sum of the widths of the characters of `text`.
std::size_t display_width(std::string_view text);

}  // namespace kelvo::platform
