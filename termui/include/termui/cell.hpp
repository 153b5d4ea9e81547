#pragma once
// One screen cell.

#include <ostream>
#include <string>

#include "termui/style.hpp"

namespace termui {

// A cell holds one grapheme in a resolved style. A wide grapheme takes two cells: its own
// and, to its right, a covered cell whose symbol is empty and whose style is the same.
struct Cell {
    std::string symbol = " ";
    Color fg = Color::Reset;
    Color bg = Color::Reset;
    Modifier modifier = Modifier::None;

    // Lays `style` over the cell's style (see Style::patch).
    void set_style(const Style& style);
    [[nodiscard]] Style style() const;
    [[nodiscard]] bool is_covered() const { return symbol.empty(); }

    bool operator==(const Cell&) const = default;
};

void PrintTo(const Cell& cell, std::ostream* os);

}  // namespace termui
