#pragma once
// What changed between two frames, and the bytes that redraw it (internal).

#include <string>
#include <vector>

#include "termui/buffer.hpp"

namespace termui::detail {

struct CellUpdate {
    Position position;
    const Cell* cell = nullptr;
};

// The cells of `next` that differ from `previous` (same area), leaving out the cells a
// wide grapheme covers and adding the cells right of a grapheme that used to be wide.
std::vector<CellUpdate> diff(const Buffer& previous, const Buffer& next);

// Appends the escape sequences and text that draw the updates, starting from the default
// style and an unknown cursor position, and ending in the default style.
void write_updates(const std::vector<CellUpdate>& updates, std::string& out);

}  // namespace termui::detail
