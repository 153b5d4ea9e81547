#pragma once
// Words and switch values as the conversion reads them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::dockerfile {

// The words between runs of white space, every Unicode White_Space character counting; no
// empty words.
std::vector<std::string> split_white_space(std::string_view text);

// The value of a switch such as --link or a mount's "ro": empty (the switch given bare), 1, t,
// T, TRUE, true or True is on; 0, f, F, FALSE, false or False is off; anything else nothing.
std::optional<bool> read_switch(std::string_view value);

}  // namespace kelvo::builder::dockerfile
