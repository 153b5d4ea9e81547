/*
 * Reduces a line to what a terminal would leave on screen. Only the text after the last carriage
 * return that is not trailing is kept, and each tab becomes blanks up to the next multiple of
 * eight columns.
 */
#include <string>
#include <string_view>

#include "termui/unicode.hpp"

namespace termui {
namespace {

constexpr std::size_t tab_stop = 8;

std::string_view last_redrawn(std::string_view line) {
    // Trailing returns are dropped first, so "ab\r" keeps "ab" instead of an empty line.
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const auto start = line.rfind('\r');
    return start == std::string_view::npos ? line : line.substr(start + 1);
}

}  // namespace

std::string as_terminal_shows(std::string_view line) {
    line = last_redrawn(line);
    std::string shown;
    shown.reserve(line.size());
    std::size_t column = 0;
    for (auto tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t')) {
        const auto before = line.substr(0, tab);
        shown += before;
        column += display_width(before);
        // For example, a tab at column 3 gives 5 blanks and a tab at column 8 gives a full 8.
        const std::size_t blanks = tab_stop - column % tab_stop;
        shown.append(blanks, ' ');
        column += blanks;
        line.remove_prefix(tab + 1);
    }
    shown += line;
    return shown;
}

}  // namespace termui
