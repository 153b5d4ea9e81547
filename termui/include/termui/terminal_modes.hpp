#pragma once
// Everything that switches the terminal's modes: raw input, the alternate screen, mouse
// capture.

#include "termui/raw_mode.hpp"      // IWYU pragma: export
#include "termui/screen_modes.hpp"  // IWYU pragma: export
