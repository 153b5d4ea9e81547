#pragma once
// Splitting text into the units a cell holds (internal).

#include <cstddef>
#include <optional>
#include <string_view>

namespace termui::detail {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// A base character with the zero-width characters that follow it, and its width in
// columns (0, 1 or 2). `symbol` views the input, or `replacement_character`.
struct Grapheme {
    std::string_view symbol;
    int width = 0;
};

// Walks text grapheme by grapheme. Invalid UTF-8 and control characters (C0, DEL, C1)
// come out as U+FFFD of width 1, so nothing that steers a terminal ever reaches a cell.
class Graphemes {
  public:
    explicit Graphemes(std::string_view text) : text_(text) {}
    std::optional<Grapheme> next();

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_blank(std::string_view symbol);

// Columns a cell's symbol takes: 0 for a covered cell.
std::size_t symbol_width(std::string_view symbol);

}  // namespace termui::detail
