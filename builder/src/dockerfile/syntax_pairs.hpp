#pragma once
// ARG, LABEL and ENV: names with values, read with quotes and escapes as a shell reads them.

#include <cstddef>
#include <expected>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_argument.hpp"

namespace kelvo::builder::dockerfile::syntax {

// "name[=default] …": appends one node per name.
std::expected<void, SyntaxError> read_args(const Argument& argument, char escape, std::size_t line,
                                           std::vector<Node>& nodes);

// "key=value …", or the older "key value with blanks" for a single pair.
std::expected<NodeKind, SyntaxError> read_label(const Argument& argument, char escape);
std::expected<NodeKind, SyntaxError> read_env(const Argument& argument, char escape);

}  // namespace kelvo::builder::dockerfile::syntax
