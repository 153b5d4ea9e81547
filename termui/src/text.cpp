/*
 * Measures spans and lines in display columns and splits text into lines at line feeds. A carriage
 * return just before a feed is dropped.
 */
#include "termui/text.hpp"

#include "termui/unicode.hpp"

namespace termui {

std::size_t Span::width() const {
    return display_width(content);
}

std::size_t Line::width() const {
    std::size_t total = 0;
    for (const auto& span : spans) {
        total += span.width();
    }
    return total;
}

Text::Text(std::string_view content, Style style) : style(style) {
    while (!content.empty()) {
        const auto end = content.find('\n');
        auto piece = content.substr(0, end);
        // Only a return that is followed by a feed is removed; a last piece with no feed keeps its
        // trailing '\r'.
        if (end != std::string_view::npos && piece.ends_with('\r')) {
            piece.remove_suffix(1);
        }
        lines.emplace_back(std::string(piece));
        // After a trailing feed the content is empty and the loop ends, so "b\n" yields one line,
        // not an extra empty one.
        if (end == std::string_view::npos) {
            break;
        }
        content.remove_prefix(end + 1);
    }
}

std::string_view first_lines(std::string_view text, std::size_t count) {
    // If the text has fewer feeds than count, the whole text is returned; a count of 0 returns an
    // empty view.
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto newline = text.find('\n', end);
        if (newline == std::string_view::npos) {
            return text;
        }
        end = newline + 1;
    }
    return text.substr(0, end);
}

}  // namespace termui
