#pragma once
// NO_COLOR (https://no-color.org): a frame drawn without colours.

#include "termui/buffer.hpp"

namespace kelvo::cli {

inline constexpr const char* kNoColorVariable = "NO_COLOR";

// `value` is NO_COLOR's value, null when it is unset; any non-empty value turns colours off.
bool colours_wanted(const char* value);

// Every cell to the terminal's own colours. Modifiers stay, and a cell that had a background
// becomes reverse video, so the highlighted rows that a background marked still stand out.
void drop_colours(termui::Buffer& buffer);

}  // namespace kelvo::cli
