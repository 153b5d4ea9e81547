#pragma once
// When the loop draws a frame: only once something the screen shows may have changed, so
// that an idle screen costs no more than waiting for input, however large the terminal.

#include <chrono>
#include <optional>

#include "termui/rect.hpp"

namespace kelvo::cli {

class Redraw {
  public:
    // What a frame shows of the passing time: the whole seconds of a running clock, none when
    // no clock runs on screen.
    using ClockShown = std::optional<std::chrono::seconds>;

    // Input came, background work reported or the program is quitting.
    void changed() { changed_ = true; }

    // Whether to draw now: before the first frame, after a change, when the terminal's size
    // differs from the last frame's, or when the clock on screen would show another second.
    [[nodiscard]] bool due(termui::Size size, ClockShown clock) const;

    // A frame was drawn at `size` showing `clock`.
    void drawn(termui::Size size, ClockShown clock);

  private:
    bool changed_ = true;
    termui::Size size_;
    ClockShown clock_;
};

}  // namespace kelvo::cli
