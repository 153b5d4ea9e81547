#pragma once
// Display width of text as the buffer draws it.

#include <cstddef>
#include <string>
#include <string_view>

namespace termui {

// Columns the text takes on screen: East Asian wide and full-width characters count two,
// combining marks and other zero-width characters none. Invalid UTF-8 and control
// characters count one each, as they are drawn as U+FFFD.
std::size_t display_width(std::string_view text);

// A line of a program's output as a terminal would show it rather than with its tabs and
// carriage returns drawn as U+FFFD: a carriage return starts the line over (progress meters
// redraw themselves that way), so only the text after the last one that has text after it
// counts, and a tab moves on to the next multiple of 8 columns.
std::string as_terminal_shows(std::string_view line);

}  // namespace termui
