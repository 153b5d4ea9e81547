/*
 * Decides from NO_COLOR whether colours are used, and strips them from a drawn buffer cell by
 * cell.
 */
#include "no_color.hpp"

namespace kelvo::cli {

bool colours_wanted(const char* value) {
    return value == nullptr || *value == '\0';
}

void drop_colours(termui::Buffer& buffer) {
    const termui::Rect area = buffer.area();
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        for (std::uint16_t x = area.x; x < area.right(); ++x) {
            termui::Cell& cell = *buffer.cell({x, y});
            // Tested before both colours are reset, since the reset would lose the background.
            if (cell.bg != termui::Color::Reset) {
                cell.modifier |= termui::Modifier::Reversed;
            }
            cell.fg = termui::Color::Reset;
            cell.bg = termui::Color::Reset;
        }
    }
}

}  // namespace kelvo::cli
