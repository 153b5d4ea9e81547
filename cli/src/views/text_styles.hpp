#pragma once
// The plain text colours the views share.

#include "termui/style.hpp"

namespace kelvo::cli {

inline constexpr termui::Style kWhite{.fg = termui::Color::White};
inline constexpr termui::Style kDarkGray{.fg = termui::Color::DarkGray};
inline constexpr termui::Style kCyan{.fg = termui::Color::Cyan};

}  // namespace kelvo::cli
