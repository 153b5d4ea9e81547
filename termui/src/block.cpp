/*
 * Draws a box of single-line border characters around an area, with an optional title on the top
 * edge, and gives the area one cell in from each side for the content. The setters work on an
 * rvalue and move the block on, so a block is built in one chained expression.
 */
#include "termui/block.hpp"

namespace termui {

Block Block::title(Line title) && {
    title_ = std::move(title);
    return std::move(*this);
}

Block Block::border_style(Style style) && {
    border_style_ = style;
    return std::move(*this);
}

Block Block::style(Style style) && {
    style_ = style;
    return std::move(*this);
}

// For {0, 0, 10, 5} this is {1, 1, 8, 3}; an area under three cells wide or tall comes back empty.
Rect Block::inner(const Rect& area) const {
    return area.inner(Margin{1, 1});
}

void Block::render(const Rect& area, Buffer& buffer) const {
    if (area.is_empty()) {
        return;
    }
    // The area's style goes first so the border and title styles are laid over it.
    buffer.set_style(area, style_);
    const std::uint16_t left = area.x;
    const std::uint16_t top = area.y;
    // The last column and row; the emptiness check above keeps these from wrapping below x and y.
    const auto right = static_cast<std::uint16_t>(area.right() - 1);
    const auto bottom = static_cast<std::uint16_t>(area.bottom() - 1);
    for (std::uint16_t x = left; x <= right; ++x) {
        buffer.set_string(x, top, "─", border_style_);
        buffer.set_string(x, bottom, "─", border_style_);
    }
    for (std::uint16_t y = top; y <= bottom; ++y) {
        buffer.set_string(left, y, "│", border_style_);
        buffer.set_string(right, y, "│", border_style_);
    }
    // Corners are drawn after the edges and overwrite the edge characters there.
    buffer.set_string(left, top, "┌", border_style_);
    buffer.set_string(right, top, "┐", border_style_);
    buffer.set_string(left, bottom, "└", border_style_);
    buffer.set_string(right, bottom, "┘", border_style_);
    // The title starts one cell in and is cut at width - 2 columns, so it stops short of the right
    // corner; the border style lies under the title's own.
    if (title_ && area.width > 2) {
        Line title = *title_;
        title.style = border_style_.patch(title.style);
        buffer.set_line(static_cast<std::uint16_t>(left + 1), top, title, area.width - 2u);
    }
}

}  // namespace termui
