#pragma once
// A box with single-line borders on all four sides and an optional title.

#include <optional>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

class Block {
  public:
    // Drawn in the top border from the column after the corner, cut before the other
    // corner; in the border style with the title's own style laid over it.
    [[nodiscard]] Block title(Line title) &&;
    [[nodiscard]] Block border_style(Style style) &&;
    // Laid over the whole box, inside included, before the borders are drawn.
    [[nodiscard]] Block style(Style style) &&;

    // The area inside the borders.
    [[nodiscard]] Rect inner(const Rect& area) const;
    void render(const Rect& area, Buffer& buffer) const;

  private:
    std::optional<Line> title_;
    Style border_style_;
    Style style_;
};

}  // namespace termui
