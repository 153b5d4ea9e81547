#include "graphemes.hpp"
#include "styled_grapheme.hpp"

namespace termui::detail {
namespace {

std::size_t width_of(const StyledGrapheme& g) {
    return static_cast<std::size_t>(g.width);
}

class RowBuilder {
  public:
    RowBuilder(std::size_t width, std::size_t max_rows) : width_(width), max_rows_(max_rows) {}

    [[nodiscard]] std::size_t room() const { return width_ - used_; }
    [[nodiscard]] bool empty() const { return used_ == 0; }
    // Every row asked for is complete: nothing further needs laying out.
    [[nodiscard]] bool full() const { return rows_.size() >= max_rows_; }

    // Appends the blanks under the walker as long as they fit on the row.
    void append_fitting(StyledGraphemes& at) {
        for (; at.current() && width_of(*at.current()) <= room(); at.advance()) {
            append(*at.current());
        }
    }

    // Fills rows grapheme by grapheme, starting new ones as they fill up, with the blanks
    // under the walker and the word after them; the walker stops at the blank after the word.
    void flow(StyledGraphemes& at) {
        bool in_word = false;
        for (; at.current() && !full(); at.advance()) {
            const StyledGrapheme& g = *at.current();
            if (!is_blank(g.symbol)) {
                in_word = true;
            } else if (in_word) {
                return;
            }
            if (width_of(g) > width_) {
                continue;
            }
            if (width_of(g) > room()) {
                end_row();
            }
            append(g);
        }
    }

    void end_row() {
        rows_.push_back(std::move(row_));
        row_.clear();
        used_ = 0;
    }

    std::vector<StyledRow> finish() && {
        if (!full()) {
            end_row();
        }
        return std::move(rows_);
    }

  private:
    void append(const StyledGrapheme& g) {
        row_.push_back(g);
        used_ += width_of(g);
    }

    std::size_t width_;
    std::size_t max_rows_;
    std::size_t used_ = 0;
    StyledRow row_;
    std::vector<StyledRow> rows_;
};

// Moves the walker past the blanks under it; their width.
std::size_t skip_blanks(StyledGraphemes& at) {
    std::size_t width = 0;
    for (; at.current() && is_blank(at.current()->symbol); at.advance()) {
        width += width_of(*at.current());
    }
    return width;
}

// The width of the word under the walker, counted only until it exceeds `limit`.
std::size_t word_width(StyledGraphemes at, std::size_t limit) {
    std::size_t width = 0;
    for (; at.current() && !is_blank(at.current()->symbol) && width <= limit; at.advance()) {
        width += width_of(*at.current());
    }
    return width;
}

}  // namespace

std::vector<StyledRow> wrap_words(StyledGraphemes at, std::size_t width, std::size_t max_rows) {
    RowBuilder rows(width, max_rows);
    while (at.current() && !rows.full()) {
        StyledGraphemes word = at;
        const std::size_t blanks_width = skip_blanks(word);
        if (!word.current()) {  // blanks ending the line
            rows.append_fitting(at);
            break;
        }
        // The word fits, or it starts the row and is broken between characters.
        if (blanks_width + word_width(word, rows.room()) <= rows.room() || rows.empty()) {
            rows.flow(at);
        } else {
            // Break before the word; the blanks the break is made at go with it.
            rows.end_row();
            at = word;
            rows.flow(at);
        }
    }
    return std::move(rows).finish();
}

}  // namespace termui::detail
