/*
 * Draws styled text into a buffer area. render fills the area's style and draws the optional
 * block. It then lays out each line as rows, either wrapped by words or cut to the visible
 * columns, and draws them with draw_row after skipping scroll_rows_ rows. The builder setters are
 * rvalue-qualified so they chain on a temporary.
 */
#include "termui/paragraph.hpp"

#include <limits>

#include "styled_grapheme.hpp"

namespace termui {
namespace {

using detail::StyledRow;

// The row without the graphemes that start left of `columns`; a wide grapheme cut by the
// edge leaves a blank column instead.
StyledRow skip_columns(const StyledRow& row, std::size_t columns) {
    // Example: columns 3 with widths 2, 2, 1. The first grapheme is dropped, the second (starting
    // at column 2) becomes one blank, and the third is kept.
    StyledRow rest;
    std::size_t at = 0;
    for (const auto& g : row) {
        if (at >= columns) {
            rest.push_back(g);
        } else if (at + static_cast<std::size_t>(g.width) > columns) {
            rest.push_back({" ", 1, g.style});
        }
        at += static_cast<std::size_t>(g.width);
    }
    return rest;
}

void draw_row(const StyledRow& row, Alignment alignment, const Rect& area, std::uint16_t y,
              Buffer& buffer) {
    std::size_t shown = 0;
    std::size_t used = 0;
    // Takes only whole graphemes that fit, so a wide one that would cross the right edge ends the
    // row.
    while (shown < row.size() && used + static_cast<std::size_t>(row[shown].width) <= area.width) {
        used += static_cast<std::size_t>(row[shown].width);
        ++shown;
    }
    const std::size_t free = area.width - used;
    // Center puts the smaller half of the free space on the left: 3 free columns give an offset of
    // 1.
    const std::size_t offset =
        alignment == Alignment::Center ? free / 2 : (alignment == Alignment::Right ? free : 0);
    auto x = static_cast<std::uint16_t>(area.x + offset);
    for (std::size_t i = 0; i < shown; ++i) {
        // The x that set_stringn returns is where the next grapheme starts.
        x = buffer
                .set_stringn(x, y, row[i].symbol, static_cast<std::size_t>(row[i].width),
                             row[i].style)
                .x;
    }
}

}  // namespace

Paragraph Paragraph::block(Block block) && {
    block_ = std::move(block);
    return std::move(*this);
}

Paragraph Paragraph::style(Style style) && {
    style_ = style;
    return std::move(*this);
}

Paragraph Paragraph::alignment(Alignment alignment) && {
    alignment_ = alignment;
    return std::move(*this);
}

Paragraph Paragraph::wrap() && {
    wrap_ = true;
    return std::move(*this);
}

Paragraph Paragraph::scroll(std::uint16_t rows, std::uint16_t columns) && {
    scroll_rows_ = rows;
    scroll_columns_ = columns;
    return std::move(*this);
}

std::size_t Paragraph::line_count(std::uint16_t width) const {
    if (!wrap_) {
        return text_.lines.size();
    }
    std::size_t rows = 0;
    for (const auto& line : text_.lines) {
        // No row limit is passed here, so every row of a wrapped line is counted.
        rows += detail::wrap_words(detail::StyledGraphemes(line, text_.style), width,
                                   std::numeric_limits<std::size_t>::max())
                    .size();
    }
    return rows;
}

void Paragraph::render(const Rect& area, Buffer& buffer) const {
    buffer.set_style(area, style_);
    Rect inner = area;
    if (block_) {
        block_->render(area, buffer);
        inner = block_->inner(area);
    }
    if (inner.is_empty()) {
        return;
    }
    // Counts rows, not lines, so a wrapped line can be skipped in part.
    std::size_t to_skip = scroll_rows_;
    auto y = inner.y;
    for (const auto& line : text_.lines) {
        if (y >= inner.bottom()) {
            return;
        }
        // A line is laid out only as far as the rows left can show: it may be megabytes long.
        const detail::StyledGraphemes graphemes(line, text_.style);
        // Wrapping ignores horizontal scroll. Otherwise the line is cut to scroll_columns_ plus
        // the width, and the scrolled-off columns are then removed.
        const auto rows =
            wrap_ ? detail::wrap_words(graphemes, inner.width, to_skip + (inner.bottom() - y))
                  : std::vector<StyledRow>{skip_columns(
                        detail::first_columns(graphemes, scroll_columns_ + inner.width),
                        scroll_columns_)};
        for (const auto& row : rows) {
            if (to_skip > 0) {
                --to_skip;
                continue;
            }
            draw_row(row, line.alignment.value_or(alignment_), inner, y++, buffer);
        }
    }
}

}  // namespace termui
