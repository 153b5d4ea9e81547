/*
 * Tests the progress_bar widget. It draws a bar of █ and ░ cells, a space and the label in one
 * row. When the bar would be too narrow, it draws only the label. The bar's width is the area's
 * width less the label and two columns, and the filled part is finished/total of that width,
 * rounded. The tests draw into a buffer three columns wider and one row taller, so any write
 * outside the area shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "buffer_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Buffer;
using termui::Color;
using termui::Rect;

// Each bar cell is a multi-byte UTF-8 piece, so it cannot be built with std::string(count, char).
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

std::string bar(std::size_t filled, std::size_t empty) {
    return repeat("█", filled) + repeat("░", empty);
}

// Drawn into the top-left `width` columns of a larger buffer, so a write outside the area
// shows.
Buffer draw(std::uint16_t width, std::string_view label, std::size_t finished, std::size_t total) {
    Buffer buffer(Rect{0, 0, static_cast<std::uint16_t>(width + 3), 2});
    progress_bar(label, finished, total, Rect{0, 0, width, 1}, buffer);
    return buffer;
}

struct BarCase {
    std::uint16_t width;
    std::string_view label;
    std::size_t finished;
    std::size_t total;
    std::string row;
};

TEST(ProgressBar, FillsByRatioAndFallsBackToTheLabel) {
    // At 40 columns the bar is 40 - 16 - 2 = 22 columns, and 3/8 of 22 is 8.25, so 8 filled. A
    // total of 0 gives an empty bar, and finished above total gives a full one. At 8 columns the
    // bar is 5, the narrowest drawn. At 7 it would be 4, so only the label is shown. At 2 columns
    // or none, nothing is drawn.
    const BarCase cases[] = {
        {40, "3/8 instructions", 3, 8, bar(8, 14) + " 3/8 instructions"},
        {13, "x", 1, 4, bar(3, 7) + " x"},  // 2.5 rounds away from zero
        {13, "x", 0, 0, bar(0, 10) + " x"},
        {13, "x", 9, 4, bar(10, 0) + " x"},
        {8, "x", 1, 2, bar(3, 2) + " x"},  // narrowest bar
        {7, "x", 1, 2, "x"},               // bar would be 4 columns
        {20, "12/40 instructions", 12, 40, "12/40 instructions"},
        {4, "12/40 instructions", 12, 40, "12/4"},  // cut at the area's edge
        {2, "x", 1, 2, ""},
        {0, "x", 1, 2, ""},
    };
    for (const auto& c : cases) {
        const Buffer buffer = draw(c.width, c.label, c.finished, c.total);
        EXPECT_EQ(rows_text(buffer), (std::vector<std::string>{padded(c.row, c.width + 3u),
                                                               std::string(c.width + 3u, ' ')}))
            << c.width << " columns, " << c.label;
    }
}

TEST(ProgressBar, ColoursBarCyanAndLabelWhite) {
    // Bar columns 0 to 21 are cyan. Column 22 is the space, and the label fills columns 23 to 38
    // in white.
    const Buffer full = draw(40, "3/8 instructions", 3, 8);
    EXPECT_EQ(full.cell({0, 0})->fg, Color::Cyan);
    EXPECT_EQ(full.cell({21, 0})->fg, Color::Cyan);
    EXPECT_EQ(full.cell({23, 0})->fg, Color::White);
    EXPECT_EQ(full.cell({38, 0})->fg, Color::White);

    const Buffer label_only = draw(20, "12/40 instructions", 12, 40);
    // When only the label is drawn, it takes the bar's cyan, not white.
    EXPECT_EQ(label_only.cell({0, 0})->fg, Color::Cyan);
    EXPECT_EQ(label_only.cell({17, 0})->fg, Color::Cyan);
}

TEST(ProgressBar, DrawsNothingWithoutRows) {
    Buffer buffer(Rect{0, 0, 40, 1});
    // A zero-height area leaves the buffer equal to a fresh one.
    progress_bar("1/2 instructions", 1, 2, Rect{0, 0, 40, 0}, buffer);
    EXPECT_EQ(buffer, Buffer(Rect{0, 0, 40, 1}));
}

}  // namespace
}  // namespace kelvo::builder::tui
