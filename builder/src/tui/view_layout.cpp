#include "view_layout.hpp"

#include <termui/layout.hpp>

namespace kelvo::builder::tui {
namespace {

constexpr std::uint16_t kHeaderRows = 4;
constexpr std::uint16_t kInstructionRows = 6;
constexpr std::uint16_t kOutputRows = 8;
constexpr std::uint16_t kHintRows = 1;

}  // namespace

ViewAreas split_view(termui::Rect area) {
    using termui::Layout;
    using termui::Length;
    using termui::Min;
    if (area.height >= kHeaderRows + kInstructionRows + kOutputRows + kHintRows) {
        const auto parts = Layout::vertical({Length{kHeaderRows}, Min{kInstructionRows},
                                             Min{kOutputRows}, Length{kHintRows}})
                               .split(area);
        return {parts[0], parts[1], parts[2], parts[3]};
    }
    // Shrinking the later parts first, as the toolkit would, loses the key hint before the
    // output panel loses a row; sharing keeps every part readable for longer.
    const auto outer =
        Layout::vertical({Length{kHeaderRows}, Min{0}, Length{kHintRows}}).split(area);
    const termui::Rect middle = outer[1];
    const auto instruction_rows = static_cast<std::uint16_t>(middle.height * kInstructionRows /
                                                             (kInstructionRows + kOutputRows));
    const auto panels = Layout::vertical({Length{instruction_rows}, Min{0}}).split(middle);
    return {outer[0], panels[0], panels[1], outer[2]};
}

}  // namespace kelvo::builder::tui
