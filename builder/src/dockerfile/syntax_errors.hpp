#pragma once
// The reader's error texts, and the line and column they point at.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {

// "could not parse Dockerfile: line 3, column 7: " and `message`, the column counted in
// characters from 1. `where` lies inside `line_text`, or just past its end.
SyntaxError positioned_error(std::size_t line, std::string_view line_text, const char* where,
                             std::string_view message);

// A positioned error whose message is "expected " and `expected`.
SyntaxError syntax_error(std::size_t line, std::string_view line_text, const char* where,
                         std::string_view expected);

// "unable to parse Dockerfile: " and one of the reader's fixed messages.
SyntaxError unable_to_parse(std::string_view message);

// Refuses text that is not UTF-8 or holds a NUL byte: "could not read Dockerfile: …".
std::optional<SyntaxError> check_readable(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
