/*
 * Cuts UTF-8 text into graphemes for terminal cells. Graphemes::next decodes one base code point
 * and folds the zero-width code points after it into the same symbol. display_width and
 * symbol_width add up or look up those widths.
 */
#include "graphemes.hpp"

#include <unicode/uchar.h>

#include <kelvo/platform/unicode_text.hpp>
#include <kelvo/platform/utf8.hpp>

#include "termui/unicode.hpp"

namespace termui::detail {
namespace {

using kelvo::platform::decode_utf8;

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Printable ASCII is width 1 without a table lookup; control characters are filtered out before
// this is called.
std::size_t width_of(char32_t c) {
    return c < 0x7F ? 1 : kelvo::platform::code_point_width(c);
}

}  // namespace

std::optional<Grapheme> Graphemes::next() {
    if (pos_ >= text_.size()) {
        return std::nullopt;
    }
    const auto rest = text_.substr(pos_);
    const auto base = decode_utf8(rest);
    if (!base.valid || is_control(base.code_point)) {
        pos_ += base.length;
        return Grapheme{replacement_character, 1};
    }
    // The grapheme's width comes from its base alone, so a base of width 0 gives a grapheme of
    // width 0.
    const auto width = static_cast<int>(width_of(base.code_point));
    std::size_t length = base.length;
    // Absorbs the code points of width 0 that follow, so "e" followed by U+0301 is one 3-byte
    // grapheme of width 1. An invalid byte, a control character or any visible character ends the
    // grapheme.
    while (length < rest.size()) {
        const auto mark = decode_utf8(rest.substr(length));
        if (!mark.valid || is_control(mark.code_point) || width_of(mark.code_point) != 0) {
            break;
        }
        length += mark.length;
    }
    pos_ += length;
    return Grapheme{rest.substr(0, length), width};
}

bool is_blank(std::string_view symbol) {
    const auto c = decode_utf8(symbol);
    return c.valid && !is_control(c.code_point) &&
           u_isWhitespace(static_cast<UChar32>(c.code_point));
}

std::size_t symbol_width(std::string_view symbol) {
    // A one-byte symbol is ASCII, which is width 1; an empty symbol marks a covered cell.
    if (symbol.size() == 1) {
        return 1;
    }
    return symbol.empty() ? 0 : display_width(symbol);
}

}  // namespace termui::detail

namespace termui {

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    detail::Graphemes graphemes(text);
    while (const auto g = graphemes.next()) {
        width += static_cast<std::size_t>(g->width);
    }
    return width;
}

}  // namespace termui
