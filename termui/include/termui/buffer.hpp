#pragma once
// The drawing surface: a rectangle of cells that widgets write into.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "termui/cell.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

// Writes are clipped to the area and never split a character: a grapheme that does not
// fit whole is left out, and the write stops there. Each write returns the position just
// after the last cell it wrote. Control characters and invalid UTF-8 are written as
// U+FFFD, so untrusted text cannot steer the terminal.
//
// Writing over half of a wide grapheme blanks its other half, so a covered cell always
// follows the wide grapheme it belongs to.
class Buffer {
  public:
    Buffer() = default;
    // All cells blank in the default style. An area running past the coordinate range is
    // cut at its end.
    explicit Buffer(Rect area);

    // A buffer at (0, 0), as wide as the widest line and one row per line, with the lines
    // written in the default style; for comparing rendered screens in tests.
    static Buffer with_lines(std::initializer_list<std::string_view> lines);
    // The same from lines held in a table of cases.
    static Buffer with_lines(std::span<const std::string> lines);

    [[nodiscard]] const Rect& area() const { return area_; }
    [[nodiscard]] const std::vector<Cell>& content() const { return cells_; }

    // The cell at an absolute position, or nullptr outside the area.
    [[nodiscard]] Cell* cell(Position p);
    [[nodiscard]] const Cell* cell(Position p) const;

    // Writes `text` from (x, y) in `style` (laid over each cell's style), taking at most
    // `max_width` columns.
    Position set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                         std::size_t max_width, const Style& style);
    Position set_string(std::uint16_t x, std::uint16_t y, std::string_view text,
                        const Style& style);
    Position set_span(std::uint16_t x, std::uint16_t y, const Span& span, std::size_t max_width);
    // The spans one after the other, each in the line's style with its own laid over it.
    // The line's alignment is not used here.
    Position set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::size_t max_width);

    // Lays `style` over every cell of `area` that lies in the buffer.
    void set_style(const Rect& area, const Style& style);
    // Every cell of `area` that lies in the buffer becomes a blank default cell.
    void clear(const Rect& area);
    // Blanks every cell.
    void reset();
    // Takes the new area with every cell blank.
    void resize(Rect area);

    bool operator==(const Buffer&) const = default;

  private:
    [[nodiscard]] std::size_t index_of(Position p) const;
    // Blanks the other half of a wide grapheme that a write at `p` cuts through.
    void release(Position p);

    Rect area_;
    std::vector<Cell> cells_;
};

// Prints the rows as text and the style runs, so a failed comparison shows the screen.
void PrintTo(const Buffer& buffer, std::ostream* os);

// The symbols of `width` cells from (x, y) as text, for reading a screen back in tests; the
// covered half of a wide grapheme adds nothing, and cells outside the buffer are skipped.
std::string text_at(const Buffer& buffer, std::uint16_t x, std::uint16_t y, std::uint16_t width);

// Every row of the buffer as text.
std::vector<std::string> rows_text(const Buffer& buffer);

}  // namespace termui
