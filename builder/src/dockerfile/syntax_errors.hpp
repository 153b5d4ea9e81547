#pragma once
// The reader's error texts, and the line and column they point at.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {

// `message` at `where`, the column counted in characters from 1. `where` lies inside
// `line_text`, or just past its end.
SyntaxError positioned_error(std::size_t line, std::string_view line_text, const char* where,
                             std::string_view message);

// A positioned error whose message is "expected " and `expected`.
SyntaxError syntax_error(std::size_t line, std::string_view line_text, const char* where,
                         std::string_view expected);

// One of the reader's fixed messages, about the instruction as a whole: its line is the
// instruction's, filled in by the reader.
SyntaxError unable_to_parse(std::string_view message);

// Refuses text that is not UTF-8 or holds a NUL byte, where it is.
std::optional<SyntaxError> check_readable(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
