#pragma once
// Reading a rendered buffer back as text, for asserting screens row by row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "termui/buffer.hpp"

namespace kelvo::cli::testing {

inline std::string repeat(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The symbols of `width` cells from (x, y).
inline std::string screen_text(const termui::Buffer& buffer, std::uint16_t x, std::uint16_t y,
                               std::uint16_t width) {
    std::string text;
    for (std::uint16_t column = x; column < x + width; ++column) {
        text += buffer.cell({column, y})->symbol;
    }
    return text;
}

inline std::string screen_row(const termui::Buffer& buffer, std::uint16_t y) {
    return screen_text(buffer, buffer.area().x, y, buffer.area().width);
}

inline std::vector<std::string> screen_rows(const termui::Buffer& buffer) {
    std::vector<std::string> rows;
    for (std::uint16_t y = buffer.area().y; y < buffer.area().bottom(); ++y) {
        rows.push_back(screen_row(buffer, y));
    }
    return rows;
}

}  // namespace kelvo::cli::testing
