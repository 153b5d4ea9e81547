#pragma once
// Text broken into graphemes that carry their resolved style (internal).

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graphemes.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui::detail {

struct StyledGrapheme {
    std::string_view symbol;
    int width = 0;
    Style style;
};

using StyledRow = std::vector<StyledGrapheme>;

// Walks a line's graphemes of non-zero width, each in base ⊕ line ⊕ span style, one at a
// time: a line can be far longer than any area shows, so nothing is collected up front. The
// symbols view the line's spans; a copy of the walker resumes from the same grapheme.
class StyledGraphemes {
  public:
    StyledGraphemes(const Line& line, const Style& base);

    // The grapheme under the walker; none past the end of the line.
    [[nodiscard]] const std::optional<StyledGrapheme>& current() const { return current_; }
    void advance();

  private:
    void start_span();

    std::span<const Span> spans_;
    Style line_style_;
    std::size_t span_ = 0;
    Style span_style_;
    Graphemes graphemes_{""};
    std::optional<StyledGrapheme> current_;
};

// The graphemes that start within the first `columns` columns.
StyledRow first_columns(StyledGraphemes graphemes, std::size_t columns);

// The first `max_rows` rows of the line broken at blanks to at most `width` columns (see
// Paragraph::wrap), laid out no further than those rows need. At least one row when
// `max_rows` is not 0; graphemes wider than `width` are left out.
std::vector<StyledRow> wrap_words(StyledGraphemes graphemes, std::size_t width,
                                  std::size_t max_rows);

}  // namespace termui::detail
