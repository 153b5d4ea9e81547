#pragma once
// The keyboard help shown over the whole program while `?` holds it open.

#include "termui/buffer.hpp"
#include "termui/rect.hpp"

namespace kelvo::cli {

// The middle 60 % of `area` in both directions: a 20/60/20 split of the height, then of the
// middle band's width.
termui::Rect centred_rect(const termui::Rect& area);

// The help's box: `centred_rect`, made taller where 60 % of the height would cut the text off
// (a 30-row terminal leaves 16 rows inside for 18 lines), centred and never beyond `area`.
termui::Rect help_box(const termui::Rect& area);

void render_help_overlay(const termui::Rect& area, termui::Buffer& buffer);

}  // namespace kelvo::cli
