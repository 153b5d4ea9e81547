#pragma once
// The three pieces of the build progress view, each drawing into an area of a buffer. They
// never write outside their area, and each frame reads only the entries it shows.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <termui/buffer.hpp>
#include <termui/rect.hpp>

#include "kelvo/builder/tui/build_progress.hpp"

namespace kelvo::builder::tui {

// A bar of "█" and "░" filled to finished / total, then `label`; only the label where the
// bar would be narrower than 5 columns.
void progress_bar(std::string_view label, std::size_t finished, std::size_t total,
                  termui::Rect area, termui::Buffer& buffer);

// A step's time: "0.4s", "12.3s", "1m 05s", "2h 03m" (tenths only below a minute).
std::string elapsed_text(Clock::duration elapsed);

// A running clock, whole seconds so that it changes at most once a second: "0s", "12s",
// "1m 05s", "2h 03m".
std::string clock_text(Clock::duration elapsed);

// One instruction a row, with its status mark and, once finished, its time at the right edge,
// in a window that keeps `current` in view; a "(shown/count)" indicator in the top row when
// not all fit.
void instruction_list(std::span<const InstructionProgress> instructions, std::size_t current,
                      termui::Rect area, termui::Buffer& buffer);

// The output lines from `first` on, one a row, the error stream in yellow; a " {percent}% "
// marker on the bottom row when not all fit.
void output_pane(const OutputLines& lines, std::size_t first, termui::Rect area,
                 termui::Buffer& buffer);

}  // namespace kelvo::builder::tui
