#pragma once
// Screen positions and rectangles, in cells; (0, 0) is the top-left corner.

#include <cstdint>
#include <ostream>

namespace termui {

struct Position {
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    bool operator==(const Position&) const = default;
};

struct Size {
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    bool operator==(const Size&) const = default;
};

struct Margin {
    std::uint16_t horizontal = 0;
    std::uint16_t vertical = 0;
};

struct Rect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    // One past the last column / row, saturated at the coordinate range.
    [[nodiscard]] std::uint16_t right() const;
    [[nodiscard]] std::uint16_t bottom() const;
    [[nodiscard]] bool is_empty() const { return width == 0 || height == 0; }
    [[nodiscard]] bool contains(Position p) const;
    // The rectangle shrunk by the margin on each side; empty when too small.
    [[nodiscard]] Rect inner(Margin margin) const;
    // The overlap of both rectangles; an empty rectangle when they do not overlap.
    [[nodiscard]] Rect intersection(const Rect& other) const;

    bool operator==(const Rect&) const = default;
};

void PrintTo(const Position& position, std::ostream* os);
void PrintTo(const Rect& rect, std::ostream* os);

}  // namespace termui
