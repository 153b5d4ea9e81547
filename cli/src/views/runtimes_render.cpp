/*
 * Draws the Runtimes view from a RuntimesState inside a blue outer frame. Without show_detail the
 * template table fills the inner area. With show_detail the inner area is split into two halves,
 * the table on the left and the selected template's detail on the right. The key hint is drawn
 * last, so it sits on top of the frame's bottom border.
 */
#include <algorithm>

#include "kelvo/builder/templates.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "views/runtimes.hpp"
#include "views/runtimes_panels.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Style;

// Written over the bottom border, between the corners.
void render_key_hint(termui::Rect area, termui::Buffer& buffer) {
    // Narrower than three columns leaves no cell between the corners, and a box one row high has
    // no separate bottom border.
    if (area.width < 3 || area.height < 2) {
        return;
    }
    const termui::Rect row{static_cast<std::uint16_t>(area.x + 1),
                           static_cast<std::uint16_t>(area.bottom() - 1),
                           static_cast<std::uint16_t>(area.width - 2), 1};
    termui::Paragraph(termui::Text("j/k: navigate | Enter: toggle detail | Esc: back",
                                   Style{.fg = Color::DarkGray}))
        .alignment(termui::Alignment::Center)
        .render(row, buffer);
}

}  // namespace

void render_runtimes(const RuntimesState& state, termui::Rect area, termui::Buffer& buffer) {
    const auto frame = termui::Block()
                           .title(termui::Line(" Runtime Templates "))
                           .border_style(Style{.fg = Color::Blue});
    frame.render(area, buffer);
    const termui::Rect inner = frame.inner(area);
    if (state.show_detail) {
        const auto halves =
            termui::Layout::horizontal({termui::Percentage{50}, termui::Percentage{50}})
                .split(inner);
        render_runtime_table(state.selected, halves[0], buffer);
        const auto runtimes = builder::list_runtimes();
        // std::min clamps the selection to the last template: with selected 9 and four templates,
        // the fourth is shown.
        render_runtime_detail(runtimes[std::min(state.selected, runtimes.size() - 1)], halves[1],
                              buffer);
    } else {
        render_runtime_table(state.selected, inner, buffer);
    }
    // Uses the full area, not the inner one, so the hint lands on the border row.
    render_key_hint(area, buffer);
}

}  // namespace kelvo::cli
