#pragma once
// What a scalar means under the YAML core schema, and how a value is named in messages.

#include <cstdint>
#include <optional>
#include <string>

#include "yaml_tree.hpp"

namespace kelvo::builder::kimage::yaml {

enum class ScalarType { Null, Bool, Int, Float, String };

// Plain scalars are resolved by their text: "~", "null", "Null", "NULL" and nothing are null;
// true/false in three casings are booleans; decimal, 0x and 0o numbers are integers; decimal
// fractions, exponents, .inf and .nan are floats. Quoted and block scalars are strings, and so
// is any scalar tagged !!str or "!". Other tags are not acted on.
ScalarType scalar_type(const Node& scalar);

bool is_null(const Node& node);
// A plain scalar with no text at all, as after "key:".
bool is_empty_plain(const Node& node);
// A scalar that resolves to a string (quoted, or plain text that is not a number, boolean or
// null).
bool is_string(const Node& node);

// The value of an integer scalar when it is one and is not negative; none when it does not fit.
std::optional<std::uint64_t> unsigned_value(const Node& node);

// The found part of "invalid type: {found}, expected …": `string "x"`, "integer `5`",
// "floating point `1.5`", "boolean `true`", "unit value", "sequence" or "map".
std::string describe(const Node& node);

}  // namespace kelvo::builder::kimage::yaml
