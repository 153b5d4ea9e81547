/*
 * Renders a table inside an area. It first styles the area, then draws the optional block and
 * narrows to that block's inner area. Column positions are computed once from the width
 * constraints and the column spacing. The header and then each row are drawn top to bottom, and
 * each moves the drawing line down by one plus its bottom margin. Rows are not drawn once the line
 * reaches the bottom of the inner area.
 */
#include "termui/table.hpp"

#include <algorithm>

namespace termui {
namespace {

struct Column {
    std::uint16_t x = 0;
    std::uint16_t width = 0;
};

std::vector<Column> columns(const Rect& area, const std::vector<Constraint>& widths,
                            std::uint16_t spacing) {
    // The spacing between columns is taken off the width before the constraints are distributed,
    // and it is capped at the area width so the subtraction cannot wrap. For example, 3 columns
    // with spacing 2 in a width of 20 leave 16 for distribute.
    const std::size_t gaps = widths.empty() ? 0 : widths.size() - 1;
    const auto spacing_total =
        static_cast<std::uint16_t>(std::min<std::size_t>(gaps * spacing, area.width));
    const auto sizes = distribute(static_cast<std::uint16_t>(area.width - spacing_total), widths);
    std::vector<Column> result;
    result.reserve(sizes.size());
    std::size_t x = area.x;
    for (const auto size : sizes) {
        result.push_back(
            {static_cast<std::uint16_t>(std::min<std::size_t>(x, area.right())), size});
        x += size + spacing;
    }
    return result;
}

void draw_row(const Row& row, const std::vector<Column>& columns, const Rect& area, std::uint16_t y,
              Buffer& buffer) {
    // The row style is laid over the whole line before the cells are written, so it also covers
    // the gaps between columns. Cells beyond the number of columns are ignored.
    buffer.set_style(Rect{area.x, y, area.width, 1}, row.style);
    const std::size_t count = std::min(row.cells.size(), columns.size());
    for (std::size_t i = 0; i < count; ++i) {
        buffer.set_line(columns[i].x, y, row.cells[i], columns[i].width);
    }
}

}  // namespace

Table Table::header(Row header) && {
    header_ = std::move(header);
    return std::move(*this);
}

Table Table::block(Block block) && {
    block_ = std::move(block);
    return std::move(*this);
}

Table Table::column_spacing(std::uint16_t spacing) && {
    column_spacing_ = spacing;
    return std::move(*this);
}

Table Table::style(Style style) && {
    style_ = style;
    return std::move(*this);
}

void Table::render(const Rect& area, Buffer& buffer) const {
    buffer.set_style(area, style_);
    Rect inner = area;
    if (block_) {
        block_->render(area, buffer);
        inner = block_->inner(area);
    }
    if (inner.is_empty()) {
        return;
    }
    const auto layout = columns(inner, widths_, column_spacing_);
    std::size_t y = inner.y;
    const auto draw = [&](const Row& row) {
        if (y < inner.bottom()) {
            draw_row(row, layout, inner, static_cast<std::uint16_t>(y), buffer);
        }
        // The line advances even when the row was below the area and nothing was drawn, so a
        // header's bottom margin still pushes the rows down.
        y += 1 + std::size_t{row.bottom_margin};
    };
    if (header_) {
        draw(*header_);
    }
    for (const auto& row : rows_) {
        if (y >= inner.bottom()) {
            break;
        }
        draw(row);
    }
}

}  // namespace termui
