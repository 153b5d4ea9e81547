/*
 * Wraps a long list of lines lazily. wrap_at fills ends_ with each line's running row total for
 * the current width, and rows reads the last total. render searches ends_ for the line that holds
 * the first requested row. It then passes only the lines that reach into the area to a Paragraph
 * scrolled past that line's hidden rows.
 */
#include "widgets/wrapped_text.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "termui/paragraph.hpp"

namespace kelvo::cli {

std::size_t WrappedText::rows(std::uint16_t width) {
    wrap_at(width);
    return ends_.empty() ? 0 : ends_.back();
}

void WrappedText::render(std::size_t first, termui::Rect area, termui::Buffer& buffer) {
    if (area.is_empty()) {
        return;
    }
    wrap_at(area.width);
    // The line holding row `first`, and how many of its rows lie above it.
    const auto holding = std::ranges::upper_bound(ends_, first);
    const auto index = static_cast<std::size_t>(std::distance(ends_.begin(), holding));
    const std::size_t above = first - (index > 0 ? ends_[index - 1] : 0);
    std::vector<termui::Line> shown;
    for (std::size_t i = index; i < lines_.size(); ++i) {
        // Stop once the previous line already ends at or below the area's last row.
        if (i > index && ends_[i - 1] >= first + area.height) {
            break;
        }
        shown.push_back(lines_[i]);
    }
    // A single line of more than 65535 rows shows no further than that.
    const auto skip = static_cast<std::uint16_t>(
        std::min<std::size_t>(above, std::numeric_limits<std::uint16_t>::max()));
    termui::Paragraph(termui::Text(std::move(shown))).wrap().scroll(skip).render(area, buffer);
}

void WrappedText::wrap_at(std::uint16_t width) {
    // The size check forces the first wrap even when width equals the initial 0. An empty text
    // never needs one.
    if (width == width_ && ends_.size() == lines_.size()) {
        return;
    }
    width_ = width;
    ends_.clear();
    std::size_t rows = 0;
    for (const auto& line : lines_) {
        rows += termui::Paragraph(termui::Text(line)).wrap().line_count(width);
        ends_.push_back(rows);
    }
}

}  // namespace kelvo::cli
