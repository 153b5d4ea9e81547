/*
 * Draws a one-row bar of filled and empty cells with its label to the right, or only the label
 * when the bar would be narrower than kMinBarWidth cells.
 */
#include <algorithm>
#include <cmath>

#include "area_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Color;
using termui::Style;

constexpr std::size_t kMinBarWidth = 5;

}  // namespace

void progress_bar(std::string_view label, std::size_t finished, std::size_t total,
                  termui::Rect area, termui::Buffer& buffer) {
    if (area.height == 0 || area.width < 3) {
        return;
    }
    const double ratio =
        total == 0 ? 0.0
                   : std::min(1.0, static_cast<double>(finished) / static_cast<double>(total));
    // The label is measured in bytes, which are never fewer than its columns.
    const std::size_t reserved = label.size() + 2;
    // Two columns go to the gap before the label and a spare column after it.
    const std::size_t bar_width = area.width > reserved ? area.width - reserved : 0;
    if (bar_width < kMinBarWidth) {
        write_in(buffer, area, area.x, area.y, label, Style{.fg = Color::Cyan});
        return;
    }
    const auto filled =
        static_cast<std::size_t>(std::round(ratio * static_cast<double>(bar_width)));
    const Style bar_style{.fg = Color::Cyan};
    auto x = area.x;
    for (std::size_t i = 0; i < bar_width; ++i) {
        x = write_in(buffer, area, x, area.y, i < filled ? "█" : "░", bar_style);
    }
    const termui::Rect label_area{static_cast<std::uint16_t>(x + 1), area.y,
                                  static_cast<std::uint16_t>(label.size() + 1), 1};
    // The label gets one column of gap after the bar and is cut where the area ends.
    write_in(buffer, label_area.intersection(area), label_area.x, area.y, label,
             Style{.fg = Color::White});
}

}  // namespace kelvo::builder::tui
