/*
 * Draws a window of output lines starting at a given line, clamped to the last page, with stderr
 * lines in yellow, each cut to the area's width, and a percent marker in the bottom row whenever
 * the output is taller than the area.
 */
#include <fmt/format.h>

#include <algorithm>
#include <termui/unicode.hpp>

#include "area_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {

using termui::Color;
using termui::Modifier;
using termui::Style;

void output_pane(const OutputLines& lines, std::size_t first_line, termui::Rect area,
                 termui::Buffer& buffer) {
    if (area.height == 0) {
        return;
    }
    if (lines.empty()) {
        write_in(buffer, area, area.x, area.y, "Waiting for output...",
                 Style{.fg = Color::DarkGray, .add_modifier = Modifier::Italic});
        return;
    }
    const std::size_t rows = area.height;
    const std::size_t count = lines.size();
    // A first line past the last page is pulled back so the pane stays full.
    const std::size_t first = std::min(first_line, count > rows ? count - rows : 0);
    const std::size_t end = std::min(count, first + rows);
    auto y = area.y;
    // Only the lines in view are read, so a frame costs the same however long the output.
    for (std::size_t index = first; index < end; ++index) {
        const OutputLine line = lines[index];
        const Style style{.fg = line.is_stderr ? Color::Yellow : Color::White};
        // The area's width serves as the byte budget, which is never more columns than the row
        // has.
        write_shortened(buffer, area, area.x, y++, termui::as_terminal_shows(line.text), area.width,
                        style);
    }
    if (count > rows) {
        // The share of lines through the last one shown: 50 of 200 gives " 25% ".
        const auto marker = fmt::format(" {}% ", end * 100 / count);
        const auto x = area.width > marker.size()
                           ? static_cast<std::uint16_t>(area.right() - marker.size() - 1)
                           : area.x;
        write_in(buffer, area, x, static_cast<std::uint16_t>(area.bottom() - 1), marker,
                 Style{.fg = Color::Black, .bg = Color::DarkGray});
    }
}

}  // namespace kelvo::builder::tui
