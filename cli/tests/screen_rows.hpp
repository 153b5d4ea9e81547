#pragma once
// Reading a rendered buffer back as text, for asserting screens row by row; the reading itself
// is termui's.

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
    return termui::text_at(buffer, x, y, width);
}

inline std::string screen_row(const termui::Buffer& buffer, std::uint16_t y) {
    return termui::text_at(buffer, buffer.area().x, y, buffer.area().width);
}

inline std::vector<std::string> screen_rows(const termui::Buffer& buffer) {
    return termui::rows_text(buffer);
}

}  // namespace kelvo::cli::testing
