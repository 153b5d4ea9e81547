#pragma once
// Where the parts of the build progress view go.

#include <cstddef>
#include <termui/rect.hpp>

namespace kelvo::builder::tui {

struct ViewAreas {
    termui::Rect header;
    termui::Rect instructions;
    termui::Rect output;
};

// Header 4 rows; the instruction panel as tall as the stage's `instructions` need (at least
// one row inside, at most a third of what is left); the output panel takes every other row.
// Below 10 rows the header gives way first.
ViewAreas split_view(termui::Rect area, std::size_t instructions);

}  // namespace kelvo::builder::tui
