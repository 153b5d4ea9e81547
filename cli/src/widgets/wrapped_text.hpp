#pragma once
// A text that may be far longer than the screen, wrapped at a width once and then drawn a
// window at a time: a frame lays out only the rows it shows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/text.hpp"

namespace kelvo::cli {

class WrappedText {
  public:
    explicit WrappedText(std::vector<termui::Line> lines) : lines_(std::move(lines)) {}

    // The rows the text takes `width` columns wide, wrapped as termui::Paragraph wraps. A new
    // width lays out every line once; the same width again costs nothing.
    [[nodiscard]] std::size_t rows(std::uint16_t width);

    // Draws the rows from `first` on into `area`, wrapped at its width.
    void render(std::size_t first, termui::Rect area, termui::Buffer& buffer);

  private:
    void wrap_at(std::uint16_t width);

    std::vector<termui::Line> lines_;
    std::uint16_t width_ = 0;
    // For each line at `width_`, the rows up to and including it; empty until wrapped.
    std::vector<std::size_t> ends_;
};

}  // namespace kelvo::cli
