/*
 * Works with screen rectangles in 16-bit coordinates. Edges are computed in int and clamped to
 * 0..65535, so right and bottom never wrap. inner and intersection build new rectangles from those
 * edges.
 */
#include "termui/rect.hpp"

#include <algorithm>
#include <limits>

namespace termui {
namespace {

constexpr int max_coordinate = std::numeric_limits<std::uint16_t>::max();

std::uint16_t saturated(int value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, max_coordinate));
}

}  // namespace

std::uint16_t Rect::right() const {
    // x 65000 with width 1000 gives 65535.
    return saturated(int{x} + width);
}

std::uint16_t Rect::bottom() const {
    return saturated(int{y} + height);
}

bool Rect::contains(Position p) const {
    // Half-open: the right and bottom edges lie outside.
    return p.x >= x && p.x < right() && p.y >= y && p.y < bottom();
}

Rect Rect::inner(Margin margin) const {
    // Margins that don't fit give an empty rectangle at the same origin. Width 10 with a
    // horizontal margin of 3 gives x + 3 and width 4.
    if (width < 2 * margin.horizontal || height < 2 * margin.vertical) {
        return Rect{x, y, 0, 0};
    }
    return Rect{saturated(x + margin.horizontal), saturated(y + margin.vertical),
                static_cast<std::uint16_t>(width - 2 * margin.horizontal),
                static_cast<std::uint16_t>(height - 2 * margin.vertical)};
}

Rect Rect::intersection(const Rect& other) const {
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    const int right_edge = std::min(right(), other.right());
    const int bottom_edge = std::min(bottom(), other.bottom());
    // Rectangles that don't overlap give an empty one at the larger of the two corners.
    if (right_edge <= left || bottom_edge <= top) {
        return Rect{saturated(left), saturated(top), 0, 0};
    }
    return Rect{saturated(left), saturated(top), saturated(right_edge - left),
                saturated(bottom_edge - top)};
}

void PrintTo(const Position& position, std::ostream* os) {
    *os << "Position { x: " << position.x << ", y: " << position.y << " }";
}

void PrintTo(const Rect& rect, std::ostream* os) {
    *os << "Rect { x: " << rect.x << ", y: " << rect.y << ", width: " << rect.width
        << ", height: " << rect.height << " }";
}

}  // namespace termui
