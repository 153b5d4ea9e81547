#pragma once
// The terminal view of a running build: header with stage and overall progress, the current
// stage's instructions, the build tool's output (or the result) and a key hint.

#include <termui/buffer.hpp>
#include <termui/rect.hpp>

#include "kelvo/builder/tui/build_progress.hpp"

namespace kelvo::builder::tui {

// Draws the whole view into `area`; reads the model only. Its cost does not grow with the
// amount of output.
void render(const BuildProgress& progress, termui::Rect area, termui::Buffer& buffer);

}  // namespace kelvo::builder::tui
