#pragma once
// Reads the YAML text of a KImagefile into its records.
//
// The text must hold one document whose root is a mapping. Records refuse keys they do not
// know (except the full form of `build`, which skips them), keys given twice and missing
// required keys; null leaves an optional value absent; texts are taken as written. A failure
// is one message: the path of the faulty value in front, its position behind, as in
// "stages.builder.steps[2]: unknown field `runn`, expected one of `run`, … at line 7 column 9",
// with that line and column beside it (none for a text that is not UTF-8, or holds no
// document).
//
// Hostile documents end in a message too: nesting deeper than 128 levels, aliases that expand
// the document far beyond its size, and an alias inside the node it names are refused.

#include <expected>
#include <string>
#include <string_view>

#include "kelvo/builder/kimage/types.hpp"
#include "kelvo/builder/located_error.hpp"

namespace kelvo::builder::kimage {

std::expected<KImage, LocatedError> read_kimage(std::string_view text);

}  // namespace kelvo::builder::kimage
