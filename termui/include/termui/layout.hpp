#pragma once
// Splitting a rectangle into rows or columns by constraints.
//
// How `distribute` shares `size` cells among the entries:
//   1. Every entry asks for its size: Length(n) and Min(n) ask n, Percentage(p) asks
//      floor(p × size / 100) (p above 100 counts as 100).
//   2. Room to spare goes to the last Min entry. Without a Min entry it goes to the
//      Percentage entry with the largest percentage (the first of equals), so 20/60/20
//      gives the remainder to the middle. Without either it stays unused after the last
//      entry.
//   3. Too little room: later entries shrink first, each down to zero if need be, so the
//      first entries keep their size longest.
// Entries lie one after the other from the start of the area, without gaps.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "termui/rect.hpp"

namespace termui {

struct Length {
    std::uint16_t value = 0;
};
struct Min {
    std::uint16_t value = 0;
};
struct Percentage {
    std::uint16_t value = 0;
};

using Constraint = std::variant<Length, Min, Percentage>;

enum class Direction { Vertical, Horizontal };

// The sizes of the entries; they sum to at most `size`.
std::vector<std::uint16_t> distribute(std::uint16_t size, std::span<const Constraint> constraints);

class Layout {
  public:
    static Layout vertical(std::vector<Constraint> constraints);
    static Layout horizontal(std::vector<Constraint> constraints);

    // Space left free around the entries, taken from the area before splitting it.
    [[nodiscard]] Layout margin(Margin margin) &&;

    // One rectangle per constraint, in order, spanning the area across the direction.
    [[nodiscard]] std::vector<Rect> split(const Rect& area) const;

  private:
    Layout(Direction direction, std::vector<Constraint> constraints)
        : direction_(direction), constraints_(std::move(constraints)) {}

    Direction direction_;
    std::vector<Constraint> constraints_;
    Margin margin_;
};

}  // namespace termui
