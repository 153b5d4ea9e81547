/*
 * A grid of cells over a rectangle, stored row by row. A wide grapheme fills its cell and the cell
 * to its right, which keeps its style but gets an empty symbol to mark it covered. Before a write,
 * release breaks up any pair the write would split by turning the other half into a blank. Every
 * text write goes through set_stringn; set_string, set_span and set_line only choose the width
 * limit and style. text_at and rows_text read the symbols back.
 */
#include "termui/buffer.hpp"

#include <algorithm>

#include "graphemes.hpp"
#include "termui/unicode.hpp"

namespace termui {

Buffer::Buffer(Rect area) {
    resize(area);
}

// Copies the views into strings so the span overload does the work for both.
Buffer Buffer::with_lines(std::initializer_list<std::string_view> lines) {
    const std::vector<std::string> owned(lines.begin(), lines.end());
    return with_lines(std::span<const std::string>(owned));
}

// Width is the widest line's display width and height the line count, both capped at 0xFFFF.
Buffer Buffer::with_lines(std::span<const std::string> lines) {
    std::size_t width = 0;
    for (const auto& line : lines) {
        width = std::max(width, display_width(line));
    }
    Buffer buffer(Rect{0, 0, static_cast<std::uint16_t>(std::min<std::size_t>(width, 0xFFFF)),
                       static_cast<std::uint16_t>(std::min<std::size_t>(lines.size(), 0xFFFF))});
    std::uint16_t y = 0;
    for (const auto& line : lines) {
        buffer.set_string(0, y++, line, Style{});
    }
    return buffer;
}

// Null for any position outside the area, which makes this the checked way in.
Cell* Buffer::cell(Position p) {
    return area_.contains(p) ? &cells_[index_of(p)] : nullptr;
}

const Cell* Buffer::cell(Position p) const {
    return area_.contains(p) ? &cells_[index_of(p)] : nullptr;
}

// Row-major offset, valid only for positions inside the area: with area {2, 1, 4, ...}, (3, 2) is
// (2 - 1) * 4 + (3 - 2) = 5.
std::size_t Buffer::index_of(Position p) const {
    return static_cast<std::size_t>(p.y - area_.y) * area_.width + (p.x - area_.x);
}

// p must be inside the area. If p is the covered half of a wide grapheme, the grapheme to its left
// becomes a blank. If p holds a grapheme whose right neighbour is covered, that neighbour becomes
// a blank. Either way no half of a wide grapheme survives alone.
void Buffer::release(Position p) {
    Cell& here = cells_[index_of(p)];
    if (here.is_covered()) {
        if (p.x > area_.x) {
            cells_[index_of({static_cast<std::uint16_t>(p.x - 1), p.y})].symbol = " ";
        }
        return;
    }
    const Position next{static_cast<std::uint16_t>(p.x + 1), p.y};
    if (area_.contains(next) && cells_[index_of(next)].is_covered()) {
        cells_[index_of(next)].symbol = " ";
    }
}

Position Buffer::set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                             std::size_t max_width, const Style& style) {
    if (!area_.contains({x, y})) {
        return {x, y};
    }
    // remaining is the smaller of the caller's limit and the columns up to the right edge.
    std::size_t remaining = std::min<std::size_t>(max_width, area_.right() - x);
    detail::Graphemes graphemes(text);
    while (const auto g = graphemes.next()) {
        const auto width = static_cast<std::size_t>(g->width);
        // Zero-width graphemes take no cell and are dropped.
        if (width == 0) {
            continue;
        }
        // Stops at the first grapheme that does not fit, so a wide grapheme is never split: with
        // one column left, a width-2 grapheme ends the write.
        if (width > remaining) {
            break;
        }
        const Position covered{static_cast<std::uint16_t>(x + 1), y};
        // Both cells the grapheme will take are released before either is overwritten.
        release({x, y});
        if (width == 2) {
            release(covered);
        }
        Cell& target = cells_[index_of({x, y})];
        target.symbol.assign(g->symbol);
        target.set_style(style);
        if (width == 2) {
            // The covered cell takes the same style so the pair looks alike in diffs and prints;
            // its cleared symbol marks it as covered.
            Cell& hidden = cells_[index_of(covered)];
            hidden = target;
            hidden.symbol.clear();
        }
        x = static_cast<std::uint16_t>(x + width);
        remaining -= width;
    }
    // The column after the last grapheme drawn, or the start when nothing fit.
    return {x, y};
}

Position Buffer::set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                            const Style& style) {
    // The width runs to the right edge, or is zero when x is at or past it.
    return set_stringn(x, y, text, area_.right() > x ? area_.right() - x : 0, style);
}

Position Buffer::set_span(std::uint16_t x, std::uint16_t y, const Span& span,
                          std::size_t max_width) {
    return set_stringn(x, y, span.content, max_width, span.style);
}

Position Buffer::set_line(std::uint16_t x, std::uint16_t y, const Line& line,
                          std::size_t max_width) {
    Position at{x, y};
    for (const auto& span : line.spans) {
        // Columns drawn so far by earlier spans.
        const std::size_t used = at.x - x;
        if (used >= max_width) {
            break;
        }
        const Position start = at;
        at = set_stringn(at.x, y, span.content, max_width - used, line.style.patch(span.style));
        // A span cut short ends the line: nothing is drawn after a gap.
        if (std::size_t{at.x} - start.x < display_width(span.content)) {
            break;
        }
    }
    return at;
}

// Only the part of `area` inside the buffer is touched.
void Buffer::set_style(const Rect& area, const Style& style) {
    const Rect target = area_.intersection(area);
    for (std::uint16_t y = target.y; y < target.bottom(); ++y) {
        for (std::uint16_t x = target.x; x < target.right(); ++x) {
            cells_[index_of({x, y})].set_style(style);
        }
    }
}

void Buffer::clear(const Rect& area) {
    const Rect target = area_.intersection(area);
    for (std::uint16_t y = target.y; y < target.bottom(); ++y) {
        for (std::uint16_t x = target.x; x < target.right(); ++x) {
            // Releasing first blanks the other half of a wide grapheme that straddles the cleared
            // rectangle's edge.
            release({x, y});
            cells_[index_of({x, y})] = Cell{};
        }
    }
}

void Buffer::reset() {
    std::fill(cells_.begin(), cells_.end(), Cell{});
}

// Width and height are recomputed from the saturated edges, so x + width never runs past the
// coordinate range.
void Buffer::resize(Rect area) {
    area.width = static_cast<std::uint16_t>(area.right() - area.x);
    area.height = static_cast<std::uint16_t>(area.bottom() - area.y);
    area_ = area;
    cells_.assign(std::size_t{area.width} * area.height, Cell{});
}

std::string text_at(const Buffer& buffer, std::uint16_t x, std::uint16_t y, std::uint16_t width) {
    std::string text;
    // A 32-bit column keeps x + width from wrapping; columns outside the buffer add nothing, and a
    // covered cell adds only its empty symbol.
    for (std::uint32_t column = x; column < std::uint32_t{x} + width; ++column) {
        if (const Cell* cell = buffer.cell({static_cast<std::uint16_t>(column), y})) {
            text += cell->symbol;
        }
    }
    return text;
}

// One string per row, built from that row's symbols.
std::vector<std::string> rows_text(const Buffer& buffer) {
    std::vector<std::string> rows;
    for (std::uint16_t y = buffer.area().y; y < buffer.area().bottom(); ++y) {
        rows.push_back(text_at(buffer, buffer.area().x, y, buffer.area().width));
    }
    return rows;
}

}  // namespace termui
