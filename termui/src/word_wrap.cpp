#include <algorithm>

#include "graphemes.hpp"
#include "styled_grapheme.hpp"

namespace termui::detail {
namespace {

class RowBuilder {
  public:
    explicit RowBuilder(std::size_t width) : width_(width) {}

    [[nodiscard]] std::size_t room() const { return width_ - used_; }
    [[nodiscard]] bool empty() const { return used_ == 0; }

    void append(StyledRow::const_iterator first, StyledRow::const_iterator last) {
        for (; first != last; ++first) {
            row_.push_back(*first);
            used_ += static_cast<std::size_t>(first->width);
        }
    }

    // Appends graphemes from the front as long as they fit on the row.
    void append_fitting(StyledRow::const_iterator first, StyledRow::const_iterator last) {
        for (; first != last && static_cast<std::size_t>(first->width) <= room(); ++first) {
            append(first, first + 1);
        }
    }

    // Fills rows grapheme by grapheme, starting new ones as they fill up.
    void flow(StyledRow::const_iterator first, StyledRow::const_iterator last) {
        for (; first != last; ++first) {
            const auto width = static_cast<std::size_t>(first->width);
            if (width > width_) {
                continue;
            }
            if (width > room()) {
                end_row();
            }
            append(first, first + 1);
        }
    }

    void end_row() {
        rows_.push_back(std::move(row_));
        row_.clear();
        used_ = 0;
    }

    std::vector<StyledRow> finish() && {
        end_row();
        return std::move(rows_);
    }

  private:
    std::size_t width_;
    std::size_t used_ = 0;
    StyledRow row_;
    std::vector<StyledRow> rows_;
};

std::size_t width_of(StyledRow::const_iterator first, StyledRow::const_iterator last) {
    std::size_t width = 0;
    for (; first != last; ++first) {
        width += static_cast<std::size_t>(first->width);
    }
    return width;
}

}  // namespace

std::vector<StyledRow> wrap_words(const StyledRow& line, std::size_t width) {
    const auto blank = [](const StyledGrapheme& g) { return is_blank(g.symbol); };
    RowBuilder rows(width);
    auto it = line.begin();
    while (it != line.end()) {
        const auto word_begin = std::find_if_not(it, line.end(), blank);
        const auto word_end = std::find_if(word_begin, line.end(), blank);
        const auto blanks_width = width_of(it, word_begin);
        const auto word_width = width_of(word_begin, word_end);
        if (blanks_width + word_width <= rows.room()) {
            rows.append(it, word_end);
        } else if (word_begin == word_end) {  // blanks ending the line
            rows.append_fitting(it, word_begin);
        } else if (rows.empty()) {
            rows.flow(it, word_end);
        } else {
            // Break before the word; the blanks the break is made at go with it.
            rows.end_row();
            rows.flow(word_begin, word_end);
        }
        it = word_end;
    }
    return std::move(rows).finish();
}

}  // namespace termui::detail
