#pragma once
// Characters and places as the reader sees them. Blanks and letter case are ASCII only, since
// every word the syntax gives a meaning to is ASCII; columns count characters, from 1.

#include <cstddef>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"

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

// `message` at `where`, which lies inside `line_text` or just past its end.
SyntaxError positioned_error(std::size_t line, std::string_view line_text, const char* where,
                             std::string_view message);

// A positioned error whose message is "expected " and `expected`.
SyntaxError syntax_error(std::size_t line, std::string_view line_text, const char* where,
                         std::string_view expected);

// One of the reader's fixed messages, about the instruction as a whole: its line is the
// instruction's, filled in by the reader.
SyntaxError unable_to_parse(std::string_view message);

}  // namespace kelvo::builder::dockerfile::syntax
