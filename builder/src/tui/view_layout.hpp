#pragma once
// Where the parts of the build progress view go.

#include <termui/rect.hpp>

namespace kelvo::builder::tui {

struct ViewAreas {
    termui::Rect header;
    termui::Rect instructions;
    termui::Rect output;
    termui::Rect key_hint;
};

// Header 4 rows, instruction panel at least 6, output panel at least 8 (it takes the rows to
// spare), key hint 1. Below 19 rows the header and the key hint keep their rows first and the
// two panels share the rest in proportion to their minimum heights.
ViewAreas split_view(termui::Rect area);

}  // namespace kelvo::builder::tui
