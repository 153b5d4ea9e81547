#pragma once
// The keyboard help shown over the whole program while `?` holds it open.

#include "termui/buffer.hpp"
#include "termui/rect.hpp"

namespace kelvo::cli {

// The middle 60 % of `area` in both directions: a 20/60/20 split of the height, then of the
// middle band's width.
termui::Rect centred_rect(const termui::Rect& area);

void render_help_overlay(const termui::Rect& area, termui::Buffer& buffer);

}  // namespace kelvo::cli
