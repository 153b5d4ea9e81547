#include "area_text.hpp"

#include <kelvo/platform/unicode_text.hpp>
#include <kelvo/platform/utf8.hpp>

namespace kelvo::builder::tui {
namespace {

constexpr std::string_view kEllipsis = "...";

// Combining marks and other zero-width characters belong to the character before them, so a
// cut must not fall just before one. Controls are drawn as a visible replacement.
bool starts_character(const platform::DecodedChar& c) {
    const bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0);
    return !c.valid || control || platform::code_point_width(c.code_point) != 0;
}

// The longest prefix of `text` of at most `max_bytes` bytes that ends between characters.
// Only the bytes up to the cut are read, however long the text.
std::string_view prefix_within(std::string_view text, std::size_t max_bytes) {
    std::size_t cut = 0;
    for (std::size_t at = 0; at <= max_bytes && at < text.size();) {
        const auto c = platform::decode_utf8(text.substr(at));
        if (at > 0 && starts_character(c)) {
            cut = at;
        }
        at += c.length;
        if (at <= max_bytes && at == text.size()) {
            cut = at;
        }
    }
    return text.substr(0, cut);
}

}  // namespace

std::uint16_t write_in(termui::Buffer& buffer, const termui::Rect& area, std::uint16_t x,
                       std::uint16_t y, std::string_view text, const termui::Style& style) {
    if (!area.contains({x, y})) {
        return x;
    }
    return buffer.set_stringn(x, y, text, area.right() - x, style).x;
}

std::uint16_t write_shortened(termui::Buffer& buffer, const termui::Rect& area, std::uint16_t x,
                              std::uint16_t y, std::string_view text, std::size_t max_bytes,
                              const termui::Style& style) {
    if (text.size() <= max_bytes) {
        return write_in(buffer, area, x, y, text, style);
    }
    const auto keep = max_bytes > kEllipsis.size() ? max_bytes - kEllipsis.size() : 0;
    x = write_in(buffer, area, x, y, prefix_within(text, keep), style);
    return write_in(buffer, area, x, y, kEllipsis, style);
}

}  // namespace kelvo::builder::tui
