/*
 * Draws the keyboard help as a bordered box over the middle of whatever is on screen. The cells
 * under the box are cleared first, so the view beneath does not show through. The box is the
 * centred 60 % rectangle, made taller and re-centred when that is too short for the text.
 */
#include "views/help_overlay.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace kelvo::cli {
namespace {

constexpr std::string_view kHelpText =
    "Keyboard Shortcuts\n"
    "------------------\n"
    "\n"
    "Navigation:\n"
    "  Up / k        Move up\n"
    "  Down / j      Move down\n"
    "  Enter         Select / confirm\n"
    "  Esc / q       Back / quit\n"
    "  Tab           Next field (forms)\n"
    "  ?             Toggle this help\n"
    "\n"
    "Build Wizard:\n"
    "  Enter         Confirm current step\n"
    "  Backspace     Edit text fields\n"
    "  Esc           Cancel / go back\n"
    "\n"
    "General:\n"
    "  Ctrl+C        Force quit\n";

// The text's rows and the box's two borders.
constexpr std::size_t kHelpBoxRows = 2 + 18;
// Stops compilation if the text gains or loses a line without kHelpBoxRows following it.
static_assert(std::ranges::count(kHelpText, '\n') + 2 == kHelpBoxRows);

}  // namespace

termui::Rect centred_rect(const termui::Rect& area) {
    using termui::Percentage;
    const std::vector<termui::Constraint> split{Percentage{20}, Percentage{60}, Percentage{20}};
    const termui::Rect band = termui::Layout::vertical(split).split(area)[1];
    return termui::Layout::horizontal(split).split(band)[1];
}

termui::Rect help_box(const termui::Rect& area) {
    termui::Rect box = centred_rect(area);
    // The box is never taller than the area. Re-centring uses the new height: an area 30 rows tall
    // at y 0, with 20 rows, gives y = 5.
    const auto rows = static_cast<std::uint16_t>(std::min<std::size_t>(kHelpBoxRows, area.height));
    if (box.height < rows) {
        box.height = rows;
        box.y = static_cast<std::uint16_t>(area.y + (area.height - rows) / 2);
    }
    return box;
}

void render_help_overlay(const termui::Rect& area, termui::Buffer& buffer) {
    const termui::Rect box = help_box(area);
    // Blanks the box's cells so the view underneath does not show between the text's characters.
    termui::Clear().render(box, buffer);
    termui::Paragraph(termui::Text(kHelpText))
        .block(
            termui::Block().title(" Help ").border_style(termui::Style{.fg = termui::Color::Cyan}))
        .render(box, buffer);
}

}  // namespace kelvo::cli
