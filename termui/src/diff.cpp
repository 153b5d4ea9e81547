#include "diff.hpp"

#include <algorithm>

#include "graphemes.hpp"

namespace termui::detail {

std::vector<CellUpdate> diff(const Buffer& previous, const Buffer& next) {
    std::vector<CellUpdate> updates;
    const Rect& area = next.area();
    const auto& before = previous.content();
    const auto& after = next.content();
    std::size_t i = 0;
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        // Cells still hidden under a wide grapheme of `next`, and cells a wide grapheme of
        // either frame has drawn over, which must be drawn again.
        std::size_t to_skip = 0;
        std::size_t invalidated = 0;
        for (std::uint16_t x = area.x; x < area.right(); ++x, ++i) {
            if (to_skip == 0 && (after[i] != before[i] || invalidated > 0)) {
                updates.push_back({{x, y}, &after[i]});
            }
            const std::size_t width_after = symbol_width(after[i].symbol);
            to_skip = width_after > 0 ? width_after - 1 : 0;
            const std::size_t affected =
                std::max({width_after, symbol_width(before[i].symbol), invalidated});
            invalidated = affected > 0 ? affected - 1 : 0;
        }
    }
    return updates;
}

}  // namespace termui::detail
