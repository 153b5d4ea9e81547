/*
 * Draws the table of every runtime template. It shows a bold cyan header row, one blank row, then
 * one white row per template with its detection files joined by ", ". The selected row gets a blue
 * background. draw_row recomputes the column widths from kColumns for each row and writes only the
 * three even columns; the odd columns are one-cell gaps.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <string>

#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "views/runtimes_panels.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Style;

// Name, detection files and description, with a blank column between each.
constexpr std::array<termui::Constraint, 5> kColumns{
    termui::Length{14}, termui::Length{1}, termui::Length{20}, termui::Length{1}, termui::Min{20}};

void draw_row(const std::array<std::string, 3>& cells, const termui::Rect& inner, std::uint16_t y,
              const Style& style, termui::Buffer& buffer) {
    const auto widths = termui::distribute(inner.width, kColumns);
    auto x = inner.x;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (column % 2 == 0) {
            // column / 2 maps columns 0, 2 and 4 to cells 0, 1 and 2. set_stringn cuts each cell
            // at its column's width.
            buffer.set_stringn(x, y, cells[column / 2], widths[column], style);
        }
        // The gap columns still advance x, which keeps the three cells apart.
        x = static_cast<std::uint16_t>(x + widths[column]);
    }
}

}  // namespace

void render_runtime_table(std::size_t selected, termui::Rect area, termui::Buffer& buffer) {
    const auto block = termui::Block().title(termui::Line(" Available Runtimes "));
    block.render(area, buffer);
    const termui::Rect inner = block.inner(area);
    if (inner.is_empty()) {
        return;
    }
    draw_row({"Runtime", "Detect Files", "Description"}, inner, inner.y,
             Style{.fg = Color::Cyan, .add_modifier = termui::Modifier::Bold}, buffer);
    const auto runtimes = builder::list_runtimes();
    // Below the header and one empty row.
    auto y = static_cast<std::uint16_t>(inner.y + 2);
    // Stops at the first row below the box, so templates past it are not drawn, and a selected row
    // that far down does not show.
    for (std::size_t row = 0; row < runtimes.size() && y < inner.bottom(); ++row, ++y) {
        const auto& info = runtimes[row];
        if (row == selected) {
            // The background goes on before the text, and the row's text style sets only a
            // foreground, so the blue stays under the white text.
            buffer.set_style(termui::Rect{inner.x, y, inner.width, 1}, Style{.bg = Color::Blue});
        }
        draw_row({std::string(info.name), fmt::format("{}", fmt::join(info.detect_files, ", ")),
                  std::string(info.description)},
                 inner, y, Style{.fg = Color::White}, buffer);
    }
}

}  // namespace kelvo::cli
