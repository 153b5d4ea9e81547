#pragma once
// Reads each raw instruction into its node by the structure of its instruction word.

#include <expected>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_source.hpp"

namespace kelvo::builder::dockerfile::syntax {

// Appends the instruction's node (an ARG line declaring several names appends one each).
std::expected<void, SyntaxError> append_nodes(const RawInstruction& instruction, char escape,
                                              std::vector<Node>& nodes);

}  // namespace kelvo::builder::dockerfile::syntax
