/*
 * Checks how distribute and Layout split a length among constraints. Fixed lengths and minimums
 * are served first. Spare room goes to the last Min, or else to the largest Percentage, or is left
 * unused. When room runs short, later entries shrink first. Margins are taken off before a split.
 */
#include "termui/layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace termui {
namespace {

// Each entry's cells as its letter ('a' for the first), unused cells as '.'.
std::string letters(std::uint16_t size, const std::vector<Constraint>& constraints) {
    // Cells past the last rectangle stay '.', which marks room left unused.
    std::string row(size, '.');
    const auto rects = Layout::horizontal(constraints).split(Rect{0, 0, size, 1});
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::uint16_t x = rects[i].x; x < rects[i].right(); ++x) {
            row[x] = static_cast<char>('a' + i);
        }
    }
    return row;
}

struct LayoutCase {
    std::uint16_t size;
    std::vector<Constraint> constraints;
    std::string expected;
};

TEST(Layout, DistributesByTheDocumentedRule) {
    // In two 50% entries over 11, each gets 5 and the spare cell goes to the first. With three
    // Length{2} in 3, the third is cut to 1. Percentage{150} over 10 takes all 10, leaving
    // Length{2} with nothing.
    const LayoutCase cases[] = {
        // room to spare: the last Min takes it
        {10, {Length{3}, Min{2}}, "aaabbbbbbb"},
        {10, {Min{2}, Length{3}, Min{1}}, "aabbbccccc"},
        // no Min: the largest percentage takes it, the first of equals
        {12, {Percentage{20}, Percentage{60}, Percentage{20}}, "aabbbbbbbbcc"},
        {11, {Percentage{50}, Percentage{50}}, "aaaaaabbbbb"},
        {10, {Length{4}, Percentage{10}}, "aaaabbbbbb"},
        // neither: left unused
        {10, {Length{3}, Length{2}}, "aaabb....."},
        // too little room: later entries shrink first
        {5, {Length{3}, Min{4}}, "aaabb"},
        {3, {Length{2}, Length{2}, Length{2}}, "aab"},
        {10, {Percentage{150}, Length{2}}, "aaaaaaaaaa"},
        {0, {Length{2}, Min{1}}, ""},
        {4, {}, "...."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(letters(c.size, c.constraints), c.expected) << "size " << c.size;
    }
}

TEST(Layout, ScreensOfTheApplicationGetRowsThatFit) {
    const std::vector<Constraint> menu = {Length{7}, Length{1}, Length{2},
                                          Min{10},   Length{1}, Length{1}};
    // In 13 rows, 7+1+2 take 10, Min{10} gets the 3 left and the last two Lengths get 0. In 30
    // rows, the Min gets 30 − 12 = 18.
    EXPECT_EQ(distribute(13, menu), (std::vector<std::uint16_t>{7, 1, 2, 3, 0, 0}));
    EXPECT_EQ(distribute(22, menu), (std::vector<std::uint16_t>{7, 1, 2, 10, 1, 1}));
    EXPECT_EQ(distribute(30, menu), (std::vector<std::uint16_t>{7, 1, 2, 18, 1, 1}));

    const std::vector<Constraint> progress = {Length{4}, Min{6}, Min{8}, Length{1}};
    // In 30, the last Min gets 30 − 4 − 6 − 1 = 19. In 12, 4 + 6 leave 2 for Min{8} and the final
    // Length gets 0.
    EXPECT_EQ(distribute(30, progress), (std::vector<std::uint16_t>{4, 6, 19, 1}));
    EXPECT_EQ(distribute(12, progress), (std::vector<std::uint16_t>{4, 6, 2, 0}));
}

TEST(Layout, VerticalSplitTakesTheMarginFirst) {
    const auto rects = Layout::vertical({Length{3}, Min{0}})
                           .margin(Margin{.horizontal = 1, .vertical = 2})
                           .split(Rect{2, 3, 10, 12});
    // A margin of 1 across and 2 down turns 10×12 at (2,3) into 8×8 at (3,5). Length{3} takes rows
    // 5 to 7 and Min{0} takes the remaining 5.
    EXPECT_EQ(rects, (std::vector<Rect>{{3, 5, 8, 3}, {3, 8, 8, 5}}));
}

}  // namespace
}  // namespace termui
