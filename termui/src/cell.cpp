/*
 * Applies a Style to a cell, where a removed modifier beats an added one, and reads the cell's
 * look back as a Style.
 */
#include "termui/cell.hpp"

namespace termui {

void Cell::set_style(const Style& style) {
    if (style.fg) {
        fg = *style.fg;
    }
    if (style.bg) {
        bg = *style.bg;
    }
    modifier = (modifier | style.add_modifier) & ~style.sub_modifier;
}

Style Cell::style() const {
    return Style{.fg = fg, .bg = bg, .add_modifier = modifier};
}

}  // namespace termui
