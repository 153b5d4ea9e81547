/*
 * Walks a Line's spans as one stream of visible graphemes. Each grapheme is styled by the base
 * style patched with the line style and then the span style. current() holds the next grapheme or
 * nothing, and advance moves past it.
 */
#include "styled_grapheme.hpp"

namespace termui::detail {

StyledGraphemes::StyledGraphemes(const Line& line, const Style& base)
    : spans_(line.spans), line_style_(base.patch(line.style)) {
    if (!spans_.empty()) {
        start_span();
    }
    advance();
}

void StyledGraphemes::start_span() {
    span_style_ = line_style_.patch(spans_[span_].style);
    graphemes_ = Graphemes(spans_[span_].content);
}

void StyledGraphemes::advance() {
    while (span_ < spans_.size()) {
        while (const auto g = graphemes_.next()) {
            // Graphemes of width 0, such as a lone combining mark at the start of a span, are
            // skipped.
            if (g->width > 0) {
                current_ = StyledGrapheme{g->symbol, g->width, span_style_};
                return;
            }
        }
        if (++span_ < spans_.size()) {
            start_span();
        }
    }
    current_.reset();
}

StyledRow first_columns(StyledGraphemes graphemes, std::size_t columns) {
    StyledRow row;
    // Takes graphemes until used reaches columns, so a wide last grapheme may go past it: columns
    // 3 with widths 2, 2 takes both.
    for (std::size_t used = 0; graphemes.current() && used < columns; graphemes.advance()) {
        row.push_back(*graphemes.current());
        used += static_cast<std::size_t>(graphemes.current()->width);
    }
    return row;
}

}  // namespace termui::detail
