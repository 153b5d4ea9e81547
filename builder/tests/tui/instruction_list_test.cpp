/*
 * Tests for the instruction_list widget and the elapsed_text and clock_text formatters. Each
 * drawing test renders a list of InstructionProgress into a buffer that is one column and one row
 * larger than the area. It then compares every buffer row, padded to the buffer's width, with the
 * expected rows. The extra blank row and column catch any write outside the area. The cases cover
 * time formats, right-aligned step times, the window kept around the current instruction with its
 * "(n/total)" indicator, status marks and styles, cutting long text, and a zero-height area.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "buffer_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {
namespace {

using enum InstructionStatus;
using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;

// Drawn into a buffer one column and one row larger than the area, so a write outside the
// area shows.
Buffer draw(const std::vector<InstructionProgress>& instructions, std::size_t current,
            std::uint16_t width, std::uint16_t height) {
    Buffer buffer(
        Rect{0, 0, static_cast<std::uint16_t>(width + 1), static_cast<std::uint16_t>(height + 1)});
    // The area starts at the origin, so the column at `width` and the row at `height` stay blank
    // unless the widget writes past its area.
    instruction_list(instructions, current, Rect{0, 0, width, height}, buffer);
    return buffer;
}

// Pads each expected row to the buffer's full width, so it can be compared with a whole buffer
// row.
std::vector<std::string> padded_rows(std::vector<std::string> rows, std::size_t width) {
    for (auto& row : rows) {
        row = padded(row, width);
    }
    return rows;
}

// Every step is Complete, so each row starts with ✓, and the names i1, i2, … show which part of
// the list the window covers.
std::vector<InstructionProgress> numbered(std::size_t count) {
    std::vector<InstructionProgress> list;
    for (std::size_t i = 1; i <= count; ++i) {
        list.push_back({"i" + std::to_string(i), Complete});
    }
    return list;
}

// One window test: the current index, and the expected rows including the blank row below the
// area.
struct WindowCase {
    std::size_t current;
    std::vector<std::string> rows;
};

TEST(ElapsedText, TenthsBelowAMinuteThenMinutesAndHours) {
    using namespace std::chrono_literals;
    // Below a minute the tenths are cut, not rounded: 449ms gives 0.4s and 59'999ms gives 59.9s,
    // not 60.0s. From 60s on, the seconds are two digits after the minutes. From an hour on, the
    // seconds are dropped: 7380s is 2h 3m, shown as "2h 03m".
    const std::pair<Clock::duration, std::string> cases[] = {
        {0s, "0.0s"},        {449ms, "0.4s"},   {12'340ms, "12.3s"},
        {59'999ms, "59.9s"}, {60s, "1m 00s"},   {65s, "1m 05s"},
        {3599s, "59m 59s"},  {3600s, "1h 00m"}, {7380s, "2h 03m"},
    };
    for (const auto& [elapsed, text] : cases) {
        EXPECT_EQ(elapsed_text(elapsed), text);
    }
    EXPECT_EQ(clock_text(12'900ms), "12s") << "a clock shows whole seconds";
    EXPECT_EQ(clock_text(65s), "1m 05s");
}

TEST(InstructionList, AFinishedStepShowsItsTimeAtTheRightWhenThereIsRoom) {
    using namespace std::chrono_literals;
    std::vector<InstructionProgress> steps = numbered(3);
    steps[0].elapsed = 1500ms;
    steps[1].elapsed = 65s;
    steps[1].text = "RUN a command far too long for the row";
    steps[2].status = Running;
    // At 30 columns, "1.5s" ends at the last column. The long RUN text is cut to "RUN a command
    // far..." so that a space and "1m 05s" still fit. The Running step shows no time.
    EXPECT_EQ(
        rows_text(draw(steps, 0, 30, 3)),
        padded_rows(
            {"✓ i1                      1.5s", "✓ RUN a command far ... 1m 05s", "▶ i3", ""}, 31));
    // In one row of 16 columns, "✓ i1" (4 columns) plus seven spaces and "(1/3)" fill the row, and
    // the step's time is not shown.
    EXPECT_EQ(rows_text(draw(steps, 0, 16, 1)), padded_rows({"✓ i1       (1/3)", ""}, 17))
        << "a narrow row keeps its text";
}

TEST(InstructionList, KeepsTheCurrentInstructionInViewWithAnIndicator) {
    // With 4 rows and 10 steps, the indicator gives the number of the last visible step. For
    // current 5 (i6) the window is i4 to i7, so "(7/10)". An index past the end, including the
    // largest size_t, gives the same window as the last step, i7 to i10.
    const WindowCase cases[] = {
        {0, {"✓ i1  (4/10)", "✓ i2", "✓ i3", "✓ i4", ""}},
        {1, {"✓ i1  (4/10)", "✓ i2", "✓ i3", "✓ i4", ""}},
        {5, {"✓ i4  (7/10)", "✓ i5", "✓ i6", "✓ i7", ""}},
        {7, {"✓ i6  (9/10)", "✓ i7", "✓ i8", "✓ i9", ""}},
        {9, {"✓ i7 (10/10)", "✓ i8", "✓ i9", "✓ i10", ""}},
        {42, {"✓ i7 (10/10)", "✓ i8", "✓ i9", "✓ i10", ""}},
        {std::numeric_limits<std::size_t>::max(), {"✓ i7 (10/10)", "✓ i8", "✓ i9", "✓ i10", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_text(draw(numbered(10), c.current, 12, 4)), padded_rows(c.rows, 13))
            << "current " << c.current;
    }
    // A list that fits has no indicator.
    EXPECT_EQ(rows_text(draw(numbered(2), 1, 12, 4)),
              padded_rows({"✓ i1", "✓ i2", "", "", ""}, 13));
    // The indicator is cut at the area's edge when the area is narrower.
    EXPECT_EQ(row_text(draw(numbered(10), 9, 4, 2), 0), "(10/ ");
    // For current 9, row 0 is "✓ i7 (10/10)", so column 5 is the indicator's "(".
    EXPECT_EQ(draw(numbered(10), 9, 12, 4).cell({5, 0})->fg, Color::DarkGray);
}

TEST(InstructionList, MarksEachStatus) {
    // One step of each status: Pending is marked ○, Running ▶, and both Complete and Cached ✓.
    // Cached also gets a " [cached]" tag.
    const std::vector<InstructionProgress> list = {
        {"next", Pending}, {"RUN make", Running}, {"COPY . .", Complete}, {"FROM x", Cached}};
    // All four steps fit in four rows, so no indicator is drawn.
    const Buffer buffer = draw(list, 1, 30, 4);
    EXPECT_EQ(rows_text(buffer),
              padded_rows({"○ next", "▶ RUN make", "✓ COPY . .", "✓ FROM x [cached]", ""}, 31));

    struct Look {
        termui::Position at;
        Color fg;
        Modifier modifier;
    };
    // The mark is at column 0 and the text starts at column 2. Pending is dark gray and Running
    // yellow bold. Complete and Cached have a green mark and white text. In "✓ FROM x [cached]",
    // the tag spans columns 9 to 16 in dim cyan.
    const Look looks[] = {
        {{0, 0}, Color::DarkGray, Modifier::None}, {{2, 0}, Color::DarkGray, Modifier::None},
        {{0, 1}, Color::Yellow, Modifier::Bold},   {{2, 1}, Color::Yellow, Modifier::Bold},
        {{0, 2}, Color::Green, Modifier::None},    {{2, 2}, Color::White, Modifier::None},
        {{0, 3}, Color::Green, Modifier::None},    {{2, 3}, Color::White, Modifier::None},
        {{9, 3}, Color::Cyan, Modifier::Dim},      {{16, 3}, Color::Cyan, Modifier::Dim},
    };
    for (const auto& look : looks) {
        const auto* cell = buffer.cell(look.at);
        EXPECT_EQ(cell->fg, look.fg) << look.at.x << "," << look.at.y;
        EXPECT_EQ(cell->modifier, look.modifier) << look.at.x << "," << look.at.y;
    }
}

struct CutCase {
    std::uint16_t width;
    InstructionProgress instruction;
    std::string row;
};

TEST(InstructionList, CutsLongTextsWithoutSplittingACharacter) {
    const std::string forty(40, 'x');
    // Row widths traced through: at 20 columns, "▶ " takes 2, leaving 15 x and "...". At 42
    // columns all 40 x fit. At 41 columns, 2 + 36 + 3 = 41. At 4 columns only ".." fits after the
    // mark, and at 1 column only the mark. With a tag, at 20 columns: 2 + 9 x + 9 for " [cached]"
    // = 20, with no "..." before the tag. At 12 columns "ab" would need 13, so one letter is kept.
    // At 10 columns even an empty text plus the tag would need 11, so the tag is dropped.
    const CutCase cases[] = {
        {20, {forty, Running}, "▶ " + std::string(15, 'x') + "..."},
        {42, {forty, Running}, "▶ " + forty},
        {41, {forty, Running}, "▶ " + std::string(36, 'x') + "..."},
        // Six bytes are kept of "日本語の命令": the third character would need nine.
        {12, {"日本語の命令", Running}, "▶ 日本..."},
        // A combining accent stays with its letter: "e\u0301" is one character.
        {8, {"abe\u0301cdefg", Running}, "▶ ab..."},
        // Controls never reach the terminal.
        {12, {"a\x1b[2Jb", Running}, "▶ a\uFFFD[2Jb"},
        {4, {forty, Running}, "▶ .."},
        {1, {forty, Running}, "▶"},
        {0, {forty, Running}, ""},
        // The tag is pulled left over a cut text, and left out where it cannot fit.
        {20, {forty, Cached}, "✓ " + std::string(9, 'x') + " [cached]"},
        {12, {"ab", Cached}, "✓ a [cached]"},
        {10, {"ab", Cached}, "✓ ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_text(draw({c.instruction}, 0, c.width, 1)),
                  padded_rows({c.row, ""}, c.width + 1u))
            << c.width << " columns, " << c.instruction.text;
    }
}

// A zero-height area leaves the buffer equal to a fresh one.
TEST(InstructionList, DrawsNothingWithoutRows) {
    Buffer buffer(Rect{0, 0, 10, 1});
    instruction_list(numbered(3), 0, Rect{0, 0, 10, 0}, buffer);
    EXPECT_EQ(buffer, Buffer(Rect{0, 0, 10, 1}));
}

}  // namespace
}  // namespace kelvo::builder::tui
