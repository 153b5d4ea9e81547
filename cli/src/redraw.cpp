/*
 * Compares the wanted frame with the last drawn one; drawn clears the pending change.
 */
#include "redraw.hpp"

namespace kelvo::cli {

bool Redraw::due(termui::Size size, ClockShown clock) const {
    return changed_ || size != size_ || clock != clock_;
}

void Redraw::drawn(termui::Size size, ClockShown clock) {
    changed_ = false;
    size_ = size;
    clock_ = clock;
}

}  // namespace kelvo::cli
