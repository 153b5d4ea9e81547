#pragma once
// The JSON texts that buildah config reads for exec-form values.

#include <span>
#include <string>
#include <string_view>

namespace kelvo::builder::buildah {

// `text` ready to sit between double quotes in JSON: backslash, double quote, line feed,
// carriage return and tab as their short escapes, other control characters as \u00XX.
std::string json_escape(std::string_view text);

// ["a", "b"]: each element escaped and quoted, joined by a comma and a space; [] when empty.
std::string exec_form(std::span<const std::string> items);

}  // namespace kelvo::builder::buildah
