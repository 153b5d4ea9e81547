#pragma once
// Display width of text as the buffer draws it.

#include <cstddef>
#include <string_view>

namespace termui {

// Columns the text takes on screen: East Asian wide and full-width characters count two,
// combining marks and other zero-width characters none. Invalid UTF-8 and control
// characters count one each, as they are drawn as U+FFFD.
std::size_t display_width(std::string_view text);

}  // namespace termui
