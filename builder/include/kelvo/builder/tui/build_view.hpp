#pragma once
// The terminal view of a running build: header with stage, overall progress and the time so
// far, the current stage's instructions and the build tool's output (or the result). The keys
// that scroll the output belong to the view's owner, and so does their hint.

#include <cstdint>
#include <termui/buffer.hpp>
#include <termui/rect.hpp>

#include "kelvo/builder/tui/build_progress.hpp"

namespace kelvo::builder::tui {

// Draws the whole view into `area` as it stands at `now`; reads the model only. Its cost does
// not grow with the amount of output.
void render(const BuildProgress& progress, termui::Rect area, termui::Buffer& buffer,
            Clock::time_point now = Clock::now());

// The rows of output lines the view shows in `area`: the page size for scrolling.
[[nodiscard]] std::uint16_t output_rows(const BuildProgress& progress, termui::Rect area);

}  // namespace kelvo::builder::tui
