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
        if (end != std::string_view::npos && piece.ends_with('\r')) {
            piece.remove_suffix(1);
        }
        lines.emplace_back(std::string(piece));
        if (end == std::string_view::npos) {
            break;
        }
        content.remove_prefix(end + 1);
    }
}

}  // namespace termui
