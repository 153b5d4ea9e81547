#include "views/help_overlay.hpp"

#include <vector>

#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace kelvo::cli {
namespace {

constexpr std::string_view help_text =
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

}  // namespace

termui::Rect centred_rect(const termui::Rect& area) {
    using termui::Percentage;
    const std::vector<termui::Constraint> split{Percentage{20}, Percentage{60}, Percentage{20}};
    const termui::Rect band = termui::Layout::vertical(split).split(area)[1];
    return termui::Layout::horizontal(split).split(band)[1];
}

void render_help_overlay(const termui::Rect& area, termui::Buffer& buffer) {
    const termui::Rect box = centred_rect(area);
    termui::Clear().render(box, buffer);
    termui::Paragraph(termui::Text(help_text))
        .block(
            termui::Block().title(" Help ").border_style(termui::Style{.fg = termui::Color::Cyan}))
        .render(box, buffer);
}

}  // namespace kelvo::cli
