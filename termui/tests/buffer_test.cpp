/*
 * Tests Buffer writes. Writes are clipped at the area or the maximum width without splitting a
 * wide character. Control bytes and invalid UTF-8 become U+FFFD. Overwriting half of a wide
 * character blanks the other half. The tests also cover how styles layer, how lines of spans are
 * written, the PrintTo output used in failure messages, and how Text splits into lines.
 */
#include "termui/buffer.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace termui {
namespace {

// One case writes text at column x of a 6-by-1 buffer, limited to max_width. It then compares the
// resulting row and the returned end column.
struct WriteCase {
    std::string_view name;
    std::uint16_t x;
    std::string_view text;
    std::size_t max_width;
    std::string_view row;  // the 6-column row afterwards
    // end_x is the column after the last cell written. For example, "世界" from 0 ends at 4 because
    // each character takes two columns.
    std::uint16_t end_x;
};

TEST(Buffer, SetStringClipsAndNeverSplitsACharacter) {
    // In "half fits", 'a' fills column 4 and 世 would need columns 5 and 6, but the area ends at 6,
    // so it is skipped and the end is 5. A combining mark adds no column, so "é" written as e plus
    // U+0301 fills one cell and "x" ends at 2.
    const WriteCase cases[] = {
        {"fits", 1, "abc", 10, " abc  ", 4},
        {"clipped at the area", 3, "abcdef", 10, "   abc", 6},
        {"clipped at max width", 0, "abcdef", 2, "ab    ", 2},
        {"wide characters", 0, "世界", 10, "世界  ", 4},
        {"wide character left out when half fits", 4, "a世", 10, "    a ", 5},
        {"wide character left out at max width", 0, "a世b", 2, "a     ", 1},
        {"combining mark shares the cell", 0, "e\u0301x", 10, "e\u0301x    ", 2},
        {"leading combining mark dropped", 0, "\u0301x", 10, "x     ", 1},
        {"start outside the area", 6, "abc", 10, "      ", 6},
    };
    for (const auto& c : cases) {
        Buffer buffer(Rect{0, 0, 6, 1});
        const Position end = buffer.set_stringn(c.x, 0, c.text, c.max_width, Style{});
        EXPECT_EQ(buffer, Buffer::with_lines({c.row})) << c.name;
        EXPECT_EQ(end, (Position{c.end_x, 0})) << c.name;
    }
}

TEST(Buffer, ControlCharactersAndInvalidUtf8BecomeReplacementCharacters) {
    // Each input is compared with a buffer that had its expected string written. A CR LF pair
    // gives two replacements, a truncated sequence gives one, and an encoded surrogate gives one
    // per byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\x1b]0;owned\x07", "\uFFFD]0;owned\uFFFD"},
        {"a\tb\r\n", "a\uFFFDb\uFFFD\uFFFD"},
        {"x\x7Fy", "x\uFFFDy"},
        {"\xC2\x9B"
         "2J",
         "\uFFFD2J"},  // C1 CSI
        {"a\xFF\xC3(", "a\uFFFD\uFFFD("},
        {"\xE2\x82", "\uFFFD"},                  // truncated sequence: one replacement
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& [text, expected] : cases) {
        Buffer buffer(Rect{0, 0, 12, 1});
        buffer.set_string(0, 0, text, Style{});
        Buffer want(Rect{0, 0, 12, 1});
        want.set_string(0, 0, expected, Style{});
        EXPECT_EQ(buffer, want) << testing::PrintToString(text);
        // Apart from matching the expected output, no cell symbol may hold a C0 control byte or
        // DEL.
        for (const auto& cell : buffer.content()) {
            for (const char c : cell.symbol) {
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << testing::PrintToString(text);
            }
        }
    }
}

TEST(Buffer, WideCharacterTakesTwoCellsTheSecondCovered) {
    Buffer buffer(Rect{0, 0, 3, 1});
    buffer.set_string(0, 0, "世", Style{.fg = Color::Red});
    EXPECT_EQ(buffer.cell({0, 0})->symbol, "世");
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Red);
    // The second cell holds no symbol of its own but is marked covered, and it still takes the
    // write's style.
    EXPECT_TRUE(buffer.cell({1, 0})->is_covered());
    EXPECT_EQ(buffer.cell({1, 0})->fg, Color::Red);
}

TEST(Buffer, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
    Buffer right_half = Buffer::with_lines({"世界"});
    // "x" at column 1 lands on the right half of 世, so its left half becomes a blank. "y" at
    // column 2 lands on the left half of 界, so its right half is blanked.
    right_half.set_string(1, 0, "x", Style{});
    EXPECT_EQ(right_half, Buffer::with_lines({" x界"}));

    Buffer left_half = Buffer::with_lines({"世界"});
    left_half.set_string(2, 0, "y", Style{});
    EXPECT_EQ(left_half, Buffer::with_lines({"世y "}));

    Buffer cleared = Buffer::with_lines({"世界"});
    // Clearing columns 1 and 2 touches half of each character, and the result equals a fresh
    // buffer, so both characters are wholly removed.
    cleared.clear(Rect{1, 0, 2, 1});
    EXPECT_EQ(cleared, Buffer(Rect{0, 0, 4, 1}));
}

TEST(Buffer, WritesLayTheirStyleOverTheCells) {
    Buffer buffer(Rect{0, 0, 4, 1});
    // The write sets the foreground, adds Bold and removes Dim. The background it leaves unset
    // stays Blue, so written cells end with Bold alone. Column 3 is not written and keeps Dim.
    buffer.set_style(buffer.area(), Style{.bg = Color::Blue, .add_modifier = Modifier::Dim});
    buffer.set_string(
        0, 0, "ab",
        Style{.fg = Color::White, .add_modifier = Modifier::Bold, .sub_modifier = Modifier::Dim});
    const Cell& written = *buffer.cell({0, 0});
    EXPECT_EQ(written.fg, Color::White);
    EXPECT_EQ(written.bg, Color::Blue);
    EXPECT_EQ(written.modifier, Modifier::Bold);
    EXPECT_EQ(buffer.cell({3, 0})->modifier, Modifier::Dim);
}

TEST(Buffer, SetLineWritesSpansInTheirStylesUpToMaxWidth) {
    const Line line({Span("ab", Style{.fg = Color::Red}), Span("cd")},
                    Style{.bg = Color::Blue, .add_modifier = Modifier::Italic});
    Buffer buffer(Rect{0, 0, 6, 1});
    // A max width of 3 stops the line after "abc", so the returned end is column 4.
    EXPECT_EQ(buffer.set_line(1, 0, line, 3), (Position{4, 0}));
    EXPECT_EQ(buffer, [] {
        Buffer want = Buffer::with_lines({" abc  "});
        want.set_style(Rect{1, 0, 3, 1},
                       Style{.bg = Color::Blue, .add_modifier = Modifier::Italic});
        // The span style is laid over the line style, so "ab" is red on blue italic and "c" is
        // blue italic only.
        want.set_style(Rect{1, 0, 2, 1}, Style{.fg = Color::Red});
        return want;
    }());
}

TEST(Buffer, SetLineStopsAtASpanCutShort) {
    Buffer buffer(Rect{0, 0, 4, 1});
    // 世 does not fit the one column left after "a", so writing stops there, and "b" is not written
    // even though it would fit. The end is column 1.
    EXPECT_EQ(buffer.set_line(0, 0, Line({Span("a世"), Span("b")}), 2), (Position{1, 0}));
    EXPECT_EQ(buffer, Buffer::with_lines({"a   "}));
}

TEST(Buffer, PrintToShowsRowsAndStyleRuns) {
    Buffer buffer = Buffer::with_lines({"a世", "bc "});
    // The styles list shows only the cells where the style changes, scanning row by row: the
    // default at 0,0, the changed cell at 1,1, and the default again at 2,1.
    buffer.set_style(Rect{1, 1, 1, 1}, Style{.fg = Color::DarkGray,
                                             .add_modifier = Modifier::Bold | Modifier::Italic});
    std::ostringstream out;
    PrintTo(buffer, &out);
    EXPECT_EQ(out.str(),
              "Buffer {\n"
              "    area: Rect { x: 0, y: 0, width: 3, height: 2 },\n"
              "    content: [\n"
              "        \"a世\",\n"
              "        \"bc \",\n"
              "    ],\n"
              "    styles: [\n"
              "        x: 0, y: 0, fg: Reset, bg: Reset, modifier: NONE,\n"
              "        x: 1, y: 1, fg: DarkGray, bg: Reset, modifier: BOLD | ITALIC,\n"
              "        x: 2, y: 1, fg: Reset, bg: Reset, modifier: NONE,\n"
              "    ]\n"
              "}");
}

TEST(Text, SplitsOnLineFeeds) {
    // Both "\r\n" and "\n" end a line. The trailing feed adds no empty line, and empty text gives
    // no lines at all.
    EXPECT_EQ(Text("a\r\n\nb\n").lines, (std::vector<Line>{"a", "", "b"}));
    EXPECT_TRUE(Text("").lines.empty());
}

}  // namespace
}  // namespace termui
