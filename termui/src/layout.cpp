/*
 * Splits a rectangle into rows or columns by constraints. distribute turns Length, Min and
 * Percentage entries into sizes along one axis. Layout::split applies those sizes to the area left
 * inside the margin and places the parts one after another from the top or the left.
 */
#include "termui/layout.hpp"

#include <algorithm>
#include <optional>

namespace termui {
namespace {

struct RequestedSize {
    std::uint16_t size;
    std::uint16_t operator()(Length c) const { return c.value; }
    std::uint16_t operator()(Min c) const { return c.value; }
    // Computed in 32 bits because 100 × 65535 does not fit in 16. Values above 100 count as 100,
    // and 50% of 20 is 10.
    std::uint16_t operator()(Percentage c) const {
        const std::uint32_t percent = std::min<std::uint16_t>(c.value, 100);
        return static_cast<std::uint16_t>(percent * size / 100);
    }
};

// The entry that takes room to spare, if any (see the header).
std::optional<std::size_t> spare_taker(std::span<const Constraint> constraints) {
    // Prefers the last Min. Otherwise it takes the largest Percentage, and the earliest one wins a
    // tie. With neither kind present, the spare room stays unused.
    std::optional<std::size_t> last_min;
    std::optional<std::size_t> widest_percentage;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (std::holds_alternative<Min>(constraints[i])) {
            last_min = i;
        } else if (const auto* p = std::get_if<Percentage>(&constraints[i])) {
            if (!widest_percentage ||
                p->value > std::get<Percentage>(constraints[*widest_percentage]).value) {
                widest_percentage = i;
            }
        }
    }
    return last_min ? last_min : widest_percentage;
}

}  // namespace

std::vector<std::uint16_t> distribute(std::uint16_t size, std::span<const Constraint> constraints) {
    std::vector<std::uint16_t> sizes;
    sizes.reserve(constraints.size());
    std::uint32_t total = 0;
    for (const auto& constraint : constraints) {
        sizes.push_back(std::visit(RequestedSize{size}, constraint));
        total += sizes.back();
    }
    // Example: size 20 with Length 3, Min 2 and Percentage 50 gives 3, 2, 10. The 5 spare columns
    // go to the Min, giving 3, 7, 10. The new size fits 16 bits because the sizes then sum to
    // size.
    if (total < size) {
        if (const auto taker = spare_taker(constraints)) {
            sizes[*taker] = static_cast<std::uint16_t>(sizes[*taker] + (size - total));
        }
        return sizes;
    }
    std::uint32_t excess = total - size;
    // Overflow is cut from the last entry backwards: size 10 with two Length 6 entries gives 6 and
    // 4.
    for (auto it = sizes.rbegin(); it != sizes.rend() && excess > 0; ++it) {
        const auto cut = static_cast<std::uint16_t>(std::min<std::uint32_t>(*it, excess));
        *it = static_cast<std::uint16_t>(*it - cut);
        excess -= cut;
    }
    return sizes;
}

Layout Layout::vertical(std::vector<Constraint> constraints) {
    return Layout(Direction::Vertical, std::move(constraints));
}

Layout Layout::horizontal(std::vector<Constraint> constraints) {
    return Layout(Direction::Horizontal, std::move(constraints));
}

// Rvalue-qualified, so it chains on a temporary Layout.
Layout Layout::margin(Margin margin) && {
    margin_ = margin;
    return std::move(*this);
}

std::vector<Rect> Layout::split(const Rect& area) const {
    Rect inner = area.inner(margin_);
    // Keeps every part inside the coordinate range.
    inner.width = static_cast<std::uint16_t>(inner.right() - inner.x);
    inner.height = static_cast<std::uint16_t>(inner.bottom() - inner.y);
    const bool vertical = direction_ == Direction::Vertical;
    const auto sizes = distribute(vertical ? inner.height : inner.width, constraints_);
    std::vector<Rect> rects;
    rects.reserve(sizes.size());
    // The sizes sum to at most the inner extent, so the offset never passes the clamped edge.
    std::uint16_t offset = vertical ? inner.y : inner.x;
    for (const auto size : sizes) {
        rects.push_back(vertical ? Rect{inner.x, offset, inner.width, size}
                                 : Rect{offset, inner.y, size, inner.height});
        offset = static_cast<std::uint16_t>(offset + size);
    }
    return rects;
}

}  // namespace termui
