#include "styled_grapheme.hpp"

#include "graphemes.hpp"

namespace termui::detail {

StyledRow styled_graphemes(const Line& line, const Style& base) {
    StyledRow row;
    const Style line_style = base.patch(line.style);
    for (const auto& span : line.spans) {
        const Style style = line_style.patch(span.style);
        Graphemes graphemes(span.content);
        while (const auto g = graphemes.next()) {
            if (g->width > 0) {
                row.push_back({g->symbol, g->width, style});
            }
        }
    }
    return row;
}

}  // namespace termui::detail
