/*
 * Readable printers for cells and buffers, in the form GoogleTest looks up through PrintTo. A
 * buffer prints its area, then each row's symbols as one quoted string, then its styles run-length
 * encoded: a style is listed at the first cell and then only where it differs from the last style
 * listed.
 */
#include <array>
#include <string>
#include <string_view>

#include "termui/buffer.hpp"

namespace termui {
namespace {

// Index by the enum's order, so this list must follow Color's declaration.
std::string_view color_name(Color color) {
    static constexpr std::array<std::string_view, 17> names = {
        "Reset",       "Black",     "Red",          "Green",     "Yellow",   "Blue",
        "Magenta",     "Cyan",      "Gray",         "DarkGray",  "LightRed", "LightGreen",
        "LightYellow", "LightBlue", "LightMagenta", "LightCyan", "White"};
    return names[static_cast<std::size_t>(color)];
}

// Bit i names Modifier 1 << i: Bold|Italic prints "BOLD | ITALIC", and no flag set prints "NONE".
std::string modifier_names(Modifier modifier) {
    static constexpr std::array<std::string_view, 9> names = {
        "BOLD",        "DIM",      "ITALIC", "UNDERLINED", "SLOW_BLINK",
        "RAPID_BLINK", "REVERSED", "HIDDEN", "CROSSED_OUT"};
    std::string text;
    for (std::size_t bit = 0; bit < names.size(); ++bit) {
        if (contains(modifier, static_cast<Modifier>(1u << bit))) {
            text += text.empty() ? "" : " | ";
            text += names[bit];
        }
    }
    return text.empty() ? "NONE" : text;
}

void print_style(const Cell& cell, std::ostream& os) {
    os << "fg: " << color_name(cell.fg) << ", bg: " << color_name(cell.bg)
       << ", modifier: " << modifier_names(cell.modifier);
}

}  // namespace

void PrintTo(const Cell& cell, std::ostream* os) {
    *os << "Cell { symbol: \"" << cell.symbol << "\", ";
    print_style(cell, *os);
    *os << " }";
}

void PrintTo(const Buffer& buffer, std::ostream* os) {
    const Rect& area = buffer.area();
    *os << "Buffer {\n    area: ";
    PrintTo(area, os);
    *os << ",\n    content: [\n";
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        std::string row;
        for (std::uint16_t x = area.x; x < area.right(); ++x) {
            // The position is inside the area, so the cell is never null here.
            row += buffer.cell({x, y})->symbol;
        }
        *os << "        \"" << row << "\",\n";
    }
    *os << "    ],\n    styles: [\n";
    // The last style printed, carried from row to row, so a style that runs over a line break is
    // listed once.
    const Cell* previous = nullptr;
    for (std::uint16_t y = area.y; y < area.bottom(); ++y) {
        for (std::uint16_t x = area.x; x < area.right(); ++x) {
            const Cell* cell = buffer.cell({x, y});
            if (previous == nullptr || cell->style() != previous->style()) {
                *os << "        x: " << x << ", y: " << y << ", ";
                print_style(*cell, *os);
                *os << ",\n";
                previous = cell;
            }
        }
    }
    *os << "    ]\n}";
}

}  // namespace termui
