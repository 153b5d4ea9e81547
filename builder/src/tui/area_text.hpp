#pragma once
// Writing text into a widget's area: clipped to the area, and shortened without splitting a
// character.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <termui/buffer.hpp>
#include <termui/rect.hpp>
#include <termui/style.hpp>

namespace kelvo::builder::tui {

// Writes `text` from (x, y) in `style`, cut at the area's right edge; nothing when (x, y) lies
// outside the area. Returns the column after the last cell written.
std::uint16_t write_in(termui::Buffer& buffer, const termui::Rect& area, std::uint16_t x,
                       std::uint16_t y, std::string_view text, const termui::Style& style);

// As write_in, but a text longer than `max_bytes` becomes its longest prefix of at most
// max_bytes − 3 bytes that ends between characters, followed by "...". Bytes are never fewer
// than columns in UTF-8, so the result takes at most `max_bytes` columns.
std::uint16_t write_shortened(termui::Buffer& buffer, const termui::Rect& area, std::uint16_t x,
                              std::uint16_t y, std::string_view text, std::size_t max_bytes,
                              const termui::Style& style);

}  // namespace kelvo::builder::tui
