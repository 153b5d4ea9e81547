/*
 * Splits the view rows into header, instruction panel and output panel from top to bottom.
 */
#include "view_layout.hpp"

#include <algorithm>
#include <termui/layout.hpp>

namespace kelvo::builder::tui {
namespace {

constexpr std::uint16_t kHeaderRows = 4;
// A panel's two border rows around one row of content.
constexpr std::uint16_t kSmallestPanel = 3;

}  // namespace

ViewAreas split_view(termui::Rect area, std::size_t instructions) {
    using termui::Layout;
    using termui::Length;
    using termui::Min;
    // The header appears only with room for it and two smallest panels, at least 10 rows; the
    // subtraction below therefore never wraps.
    const auto header = static_cast<std::uint16_t>(
        area.height >= kHeaderRows + 2 * kSmallestPanel ? kHeaderRows : 0);
    const auto rest = static_cast<std::size_t>(area.height - header);
    const std::size_t wanted = std::max<std::size_t>(instructions, 1) + 2;
    const std::size_t most = std::max<std::size_t>(rest / 3, kSmallestPanel);
    // For example, 30 rows and 7 instructions: rest 26, wanted 9, most 8, so the panel has 8 rows
    // and output 18.
    const auto panel = static_cast<std::uint16_t>(std::min({wanted, most, rest}));
    const auto parts = Layout::vertical({Length{header}, Length{panel}, Min{0}}).split(area);
    return {parts[0], parts[1], parts[2]};
}

}  // namespace kelvo::builder::tui
