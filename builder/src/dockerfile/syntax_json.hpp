#pragma once
// JSON arrays of strings, the exec form of commands and the JSON form of path lists.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::dockerfile::syntax {

// The strings, when `text` is one JSON array of strings (blanks around it allowed) none of
// which holds a NUL character; nothing otherwise.
std::optional<std::vector<std::string>> parse_string_array(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
