#pragma once
// Rows of cells in columns of fixed or minimum width.

#include <cstdint>
#include <optional>
#include <vector>

#include "termui/block.hpp"
#include "termui/buffer.hpp"
#include "termui/layout.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

struct Row {
    // One line per column, drawn from the column's left edge and cut at its right edge.
    std::vector<Line> cells;
    // Laid over the whole row, column spacing included, under the cells' own styles.
    Style style;
    // Empty rows left after this one.
    std::uint16_t bottom_margin = 0;

    Row(std::vector<Line> cells, Style style = {}) : cells(std::move(cells)), style(style) {}
};

class Table {
  public:
    // Column widths come from `widths` as a horizontal layout of the width left after the
    // column spacing (see layout.hpp).
    Table(std::vector<Row> rows, std::vector<Constraint> widths)
        : rows_(std::move(rows)), widths_(std::move(widths)) {}

    // Drawn above the rows.
    [[nodiscard]] Table header(Row header) &&;
    [[nodiscard]] Table block(Block block) &&;
    // Blank columns between two columns; 1 unless set.
    [[nodiscard]] Table column_spacing(std::uint16_t spacing) &&;
    // Laid over the whole area before anything is drawn.
    [[nodiscard]] Table style(Style style) &&;

    // Rows that do not fit are left out.
    void render(const Rect& area, Buffer& buffer) const;

  private:
    std::vector<Row> rows_;
    std::vector<Constraint> widths_;
    std::optional<Row> header_;
    std::optional<Block> block_;
    std::uint16_t column_spacing_ = 1;
    Style style_;
};

}  // namespace termui
