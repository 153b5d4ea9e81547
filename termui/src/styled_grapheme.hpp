#pragma once
// Text broken into graphemes that carry their resolved style (internal).

#include <string_view>
#include <vector>

#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui::detail {

struct StyledGrapheme {
    std::string_view symbol;
    int width = 0;
    Style style;
};

using StyledRow = std::vector<StyledGrapheme>;

// The line's graphemes of non-zero width, each in base ⊕ line ⊕ span style. The symbols
// view the line's spans.
StyledRow styled_graphemes(const Line& line, const Style& base);

// The rows of a line broken at blanks to at most `width` columns (see Paragraph::wrap).
// Always at least one row; graphemes wider than `width` are left out.
std::vector<StyledRow> wrap_words(const StyledRow& line, std::size_t width);

}  // namespace termui::detail
