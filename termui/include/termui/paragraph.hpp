#pragma once
// Text laid out in a rectangle: aligned, optionally wrapped and scrolled, cut at the edges.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "termui/block.hpp"
#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

class Paragraph {
  public:
    explicit Paragraph(Text text) : text_(std::move(text)) {}

    // Drawn around the text, which then goes inside it.
    [[nodiscard]] Paragraph block(Block block) &&;
    // Laid over the whole area before anything is drawn.
    [[nodiscard]] Paragraph style(Style style) &&;
    // For lines without an alignment of their own. Centred lines leave an odd column over
    // on the right.
    [[nodiscard]] Paragraph alignment(Alignment alignment) &&;
    // Breaks lines longer than the area before a word that does not fit, dropping the
    // blanks the break is made at. Leading blanks of a line (its indentation) stay. A word
    // longer than the area is broken between characters.
    [[nodiscard]] Paragraph wrap() &&;
    // Leaves out the first `rows` rows (after wrapping) and, when not wrapping, the first
    // `columns` columns of every line.
    [[nodiscard]] Paragraph scroll(std::uint16_t rows, std::uint16_t columns = 0) &&;

    // The rows the text takes `width` columns wide, block and scrolling left out: one per
    // line, or as many as the lines wrap into. What a scroll needs to know where to stop.
    [[nodiscard]] std::size_t line_count(std::uint16_t width) const;

    void render(const Rect& area, Buffer& buffer) const;

  private:
    Text text_;
    std::optional<Block> block_;
    Style style_;
    Alignment alignment_ = Alignment::Left;
    bool wrap_ = false;
    std::uint16_t scroll_rows_ = 0;
    std::uint16_t scroll_columns_ = 0;
};

}  // namespace termui
