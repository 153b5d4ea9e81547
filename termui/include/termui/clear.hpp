#pragma once
// Blanks a rectangle, for drawing a box over what is already there.

#include "termui/buffer.hpp"
#include "termui/rect.hpp"

namespace termui {

struct Clear {
    // Every cell of the area becomes a blank in the default style.
    void render(const Rect& area, Buffer& buffer) const { buffer.clear(area); }
};

}  // namespace termui
