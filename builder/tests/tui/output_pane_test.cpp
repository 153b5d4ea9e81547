/*
 * Tests the output_pane widget. It shows OutputLines from a scroll offset and ends the last
 * visible row with a percent marker when not all lines fit. An empty list shows a waiting message
 * instead. Each buffer is one column and one row larger than the area, so any write outside the
 * area shows. The tests check which lines are shown, the stream and marker colours, and how long
 * lines, controls, tabs and carriage returns are drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;

// Drawn into a buffer one column and one row larger than the area, so a write outside the
// area shows.
Buffer draw(const OutputLines& lines, std::size_t scroll, std::uint16_t width,
            std::uint16_t height) {
    Buffer buffer(
        Rect{0, 0, static_cast<std::uint16_t>(width + 1), static_cast<std::uint16_t>(height + 1)});
    output_pane(lines, scroll, Rect{0, 0, width, height}, buffer);
    return buffer;
}

std::vector<std::string> padded_rows(std::vector<std::string> rows, std::size_t width) {
    for (auto& row : rows) {
        row = padded(row, width);
    }
    return rows;
}

// Lines L1 to Ln, with the even-numbered ones on the error stream.
OutputLines numbered(std::size_t count) {
    OutputLines lines;
    for (std::size_t i = 1; i <= count; ++i) {
        lines.push_back("L" + std::to_string(i), i % 2 == 0);
    }
    return lines;
}

// A single line on the output stream.
OutputLines one(std::string_view line) {
    OutputLines lines;
    lines.push_back(line, false);
    return lines;
}

TEST(OutputPane, WaitsForTheFirstLine) {
    // No lines: row 0 shows the waiting message in dark gray italic.
    const Buffer buffer = draw({}, 0, 24, 3);
    EXPECT_EQ(row_text(buffer, 0), padded("Waiting for output...", 25));
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::DarkGray);
    EXPECT_EQ(buffer.cell({0, 0})->modifier, Modifier::Italic);
}

struct WindowCase {
    std::size_t scroll;
    std::uint16_t height;
    std::size_t count;
    std::vector<std::string> rows;
};

TEST(OutputPane, ShowsTheLinesFromScrollWithAPercentMarker) {
    // The marker is the last visible line's number over the count, cut down. L29 of 31 is 93.5,
    // shown as 93%, and L3 of 31 shows 9%. A scroll of 99 is pulled back so that the last three
    // lines fill the area. Three lines in four rows all fit, from L1, with no marker, whatever the
    // scroll.
    const WindowCase cases[] = {
        {21, 8, 31, {"L22", "L23", "L24", "L25", "L26", "L27", "L28", "L29    93%", ""}},
        {21,
         10,
         31,
         {"L22", "L23", "L24", "L25", "L26", "L27", "L28", "L29", "L30", "L31   100%", ""}},
        {99, 3, 31, {"L29", "L30", "L31   100%", ""}},
        {0, 3, 31, {"L1", "L2", "L3      9%", ""}},
        {2, 4, 3, {"L1", "L2", "L3", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_text(draw(numbered(c.count), c.scroll, 12, c.height)),
                  padded_rows(c.rows, 13))
            << "scroll " << c.scroll << ", " << c.height << " rows";
    }
    // Too narrow for the marker to end a column early: it starts at the left edge.
    EXPECT_EQ(row_text(draw(numbered(5), 0, 4, 2), 1), " 40% ");
}

TEST(OutputPane, ColoursEachStreamAndTheMarker) {
    // Row 0 is L1 (output stream, white), and row 1 is L2 (error stream, yellow).
    const Buffer buffer = draw(numbered(31), 0, 12, 3);
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::White);
    EXPECT_EQ(buffer.cell({0, 1})->fg, Color::Yellow);
    // " 9% " takes columns 7 to 10.
    EXPECT_EQ(buffer.cell({6, 2})->bg, Color::Reset);
    EXPECT_EQ(buffer.cell({7, 2})->fg, Color::Black);
    EXPECT_EQ(buffer.cell({7, 2})->bg, Color::DarkGray);
    EXPECT_EQ(buffer.cell({10, 2})->bg, Color::DarkGray);
    EXPECT_EQ(buffer.cell({11, 2})->bg, Color::Reset);
}

struct CutCase {
    std::uint16_t width;
    std::string line;
    std::string row;
};

TEST(OutputPane, CutsLongLinesWithoutSplittingACharacter) {
    // At 10 columns, 20 x are cut to 7 x and "...", while exactly 10 x fit uncut. At 2 columns
    // only ".." is left. The ESC and the BEL each become U+FFFD. Tabs move to the next multiple of
    // 8: "ok  " ends at column 4, so "pkg" starts at 8 and "0.01s" at 16. After each carriage
    // return, the next text is written again from column 0.
    const CutCase cases[] = {
        {10, std::string(20, 'x'), "xxxxxxx..."},
        {10, std::string(10, 'x'), std::string(10, 'x')},
        // Seven bytes would end inside "語"; two characters take four columns.
        {10, "日本語テキスト", "日本..."},
        {2, std::string(20, 'x'), ".."},
        {0, std::string(20, 'x'), ""},
        // Escape sequences from the build tool are drawn, never obeyed.
        {12, "\x1b[31mred\x07", "\uFFFD[31mred\uFFFD"},
        // Tabs and a progress meter's redraws as a terminal shows them.
        {24, "ok  \tpkg\t0.01s", "ok      pkg     0.01s"},
        {12, " 10%\r 55%\r100% done", "100% done"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_text(draw(one(c.line), 0, c.width, 1)),
                  padded_rows({c.row, ""}, c.width + 1u))
            << c.width << " columns, " << c.line;
    }
}

// A zero-height area leaves the buffer equal to a fresh one.
TEST(OutputPane, DrawsNothingWithoutRows) {
    Buffer buffer(Rect{0, 0, 10, 1});
    output_pane(numbered(3), 0, Rect{0, 0, 10, 0}, buffer);
    EXPECT_EQ(buffer, Buffer(Rect{0, 0, 10, 1}));
}

}  // namespace
}  // namespace kelvo::builder::tui
