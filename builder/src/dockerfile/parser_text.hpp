#pragma once
// White space as the conversion counts it: every Unicode White_Space character.

#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::dockerfile {

// The words between runs of white space; no empty words.
std::vector<std::string> split_white_space(std::string_view text);

}  // namespace kelvo::builder::dockerfile
