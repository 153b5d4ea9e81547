#pragma once
// Reading a rendered buffer back as text, for asserting whole rows.

#include <cstdint>
#include <string>
#include <termui/buffer.hpp>
#include <termui/unicode.hpp>
#include <vector>

namespace kelvo::builder::tui {

// Row `y` of the buffer as text; the covered half of a wide character adds nothing.
inline std::string row_text(const termui::Buffer& buffer, std::uint16_t y) {
    std::string row;
    for (std::uint16_t x = buffer.area().x; x < buffer.area().right(); ++x) {
        row += buffer.cell({x, y})->symbol;
    }
    return row;
}

inline std::vector<std::string> rows_text(const termui::Buffer& buffer) {
    std::vector<std::string> rows;
    for (std::uint16_t y = buffer.area().y; y < buffer.area().bottom(); ++y) {
        rows.push_back(row_text(buffer, y));
    }
    return rows;
}

// `text` followed by blanks up to `columns` columns.
inline std::string padded(std::string text, std::size_t columns) {
    const auto width = termui::display_width(text);
    return text + std::string(columns > width ? columns - width : 0, ' ');
}

}  // namespace kelvo::builder::tui
