/*
 * Checks block borders, title placement and title styling, and clipping to the buffer. It also
 * checks that Clear resets the cells of its area to default blanks and leaves the rest alone.
 */
#include "termui/block.hpp"

#include <gtest/gtest.h>

#include "termui/clear.hpp"

namespace termui {
namespace {

constexpr Style dark_gray{.fg = Color::DarkGray};

TEST(Block, DrawsBordersWithTheTitleInTheBorderStyle) {
    Buffer buffer(Rect{0, 0, 10, 3});
    const Block block = Block().title(" Menu ").border_style(dark_gray);
    block.render(buffer.area(), buffer);

    Buffer expected = Buffer::with_lines({"┌ Menu ──┐", "│        │", "└────────┘"});
    expected.set_style(expected.area(), dark_gray);
    // The interior is reset to the default foreground, so only the border and title cells carry
    // the border style.
    expected.set_style(Rect{1, 1, 8, 1}, Style{.fg = Color::Reset});
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(block.inner(buffer.area()), (Rect{1, 1, 8, 1}));
}

TEST(Block, TitleKeepsItsOwnStyleAndIsCutBeforeTheCorner) {
    Buffer buffer(Rect{0, 0, 6, 2});
    Block()
        .title(Line(
            {Span("ab", Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold}), Span("cdefgh")}))
        .border_style(dark_gray)
        .render(buffer.area(), buffer);

    Buffer expected = Buffer::with_lines({"┌abcd┐", "└────┘"});
    expected.set_style(expected.area(), dark_gray);
    // Only the first span, "ab", keeps its own style; "cd" takes the border style, and "efgh" is
    // cut before the corner column.
    expected.set_style(Rect{1, 0, 2, 1}, Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold});
    EXPECT_EQ(buffer, expected);
}

TEST(Block, IsClippedToTheBuffer) {
    Buffer buffer(Rect{0, 0, 5, 3});
    // The block reaches past the buffer on the right and at the bottom. Only its top-left corner,
    // the first two title letters and the left border land inside.
    Block().title("xyz").render(Rect{2, 1, 10, 4}, buffer);
    EXPECT_EQ(buffer, Buffer::with_lines({"     ", "  ┌xy", "  │  "}));

    Buffer tiny(Rect{0, 0, 1, 1});
    Block().render(tiny.area(), tiny);
    // When all four corners fall on one cell, the expected result is the bottom-right corner.
    EXPECT_EQ(tiny, Buffer::with_lines({"┘"}));
}

TEST(Clear, ResetsEveryCellOfTheAreaToADefaultBlank) {
    Buffer buffer = Buffer::with_lines({"abcdef", "ghijkl", "mnopqr"});
    buffer.set_style(buffer.area(), Style{.fg = Color::Red, .bg = Color::Blue});
    Clear{}.render(Rect{1, 0, 4, 2}, buffer);

    Buffer expected = Buffer::with_lines({"a    f", "g    l", "mnopqr"});
    expected.set_style(expected.area(), Style{.fg = Color::Red, .bg = Color::Blue});
    for (std::uint16_t y = 0; y < 2; ++y) {
        for (std::uint16_t x = 1; x < 5; ++x) {
            *expected.cell({x, y}) = Cell{};
        }
    }
    EXPECT_EQ(buffer, expected);
}

}  // namespace
}  // namespace termui
