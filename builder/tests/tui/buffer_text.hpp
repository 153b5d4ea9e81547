#pragma once
// Reading a rendered buffer back as text, for asserting whole rows; the reading is termui's.

#include <cstdint>
#include <string>
#include <termui/buffer.hpp>
#include <termui/unicode.hpp>
#include <vector>

namespace kelvo::builder::tui {

using termui::rows_text;

// Row `y` of the buffer as text; the covered half of a wide character adds nothing.
inline std::string row_text(const termui::Buffer& buffer, std::uint16_t y) {
    return termui::text_at(buffer, buffer.area().x, y, buffer.area().width);
}

// `text` followed by blanks up to `columns` columns.
inline std::string padded(std::string text, std::size_t columns) {
    const auto width = termui::display_width(text);
    return text + std::string(columns > width ? columns - width : 0, ' ');
}

}  // namespace kelvo::builder::tui
