#pragma once
// The JSON texts that buildah config reads for exec-form values.

#include <span>
#include <string>

namespace kelvo::builder::buildah {

// ["a", "b"]: each element escaped for JSON (see escaped_text.hpp) and quoted, joined by a comma
// and a space; [] when empty.
std::string exec_form(std::span<const std::string> items);

}  // namespace kelvo::builder::buildah
