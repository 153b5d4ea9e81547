/*
 * Tests how Terminal turns drawn buffers into bytes. The first frame hides the cursor, clears and
 * writes only non-blank cells. Later frames are compared with the previous one, so only changed
 * cells, the cursor moves they need and style changes are sent. A new size clears and redraws, a
 * size error stops the frame before output, and destroying a terminal that hid the cursor shows it
 * again, printing any failure to stderr. The fixture collects output in a string and reads the
 * size from a member that tests change between frames.
 */
#include "termui/terminal.hpp"

#include <gtest/gtest.h>

namespace termui {
namespace {

// A terminal writing into `written`, of the size in `size`.
class TerminalTest : public testing::Test {
  protected:
    std::string written;
    // The size is read on every draw, so changing this member between frames simulates a resize.
    std::expected<Size, std::error_code> size = Size{6, 2};
    // Declared after written and size, because members are built in declaration order and the
    // terminal refers to both.
    Terminal terminal{string_output(written), [this] { return size; }};

    // Draws `rows` (a frame as text, then styles applied by `style`) and returns the bytes.
    std::string frame(
        std::initializer_list<std::string_view> rows,
        const std::function<void(Buffer&)>& style = [](Buffer&) {}) {
        // Cleared first, so the returned bytes belong to this frame only.
        written.clear();
        EXPECT_TRUE(terminal.draw([&](Buffer& buffer) {
            std::uint16_t y = 0;
            for (const auto row : rows) {
                buffer.set_string(0, y++, row, Style{});
            }
            // Styles go on after the text so they apply to the cells just written.
            style(buffer);
        }));
        return written;
    }
};

TEST_F(TerminalTest, FirstFrameHidesTheCursorClearsAndDrawsWhatIsNotBlank) {
    // Cursor positions are 1-based row;column: the "c" at x=3, y=1 is sent after a move to 2;4,
    // and the three blanks before it are skipped.
    EXPECT_EQ(frame({"ab", "   c"}), "\x1b[?25l\x1b[2J\x1b[1;1Hab\x1b[2;4Hc");
}

TEST_F(TerminalTest, LaterFramesSendOnlyChangedCells) {
    frame({"abcdef", "ghijkl"});
    // An unchanged frame writes nothing, not even the cursor hide or clear again.
    EXPECT_EQ(frame({"abcdef", "ghijkl"}), "");
    EXPECT_EQ(frame({"abXdef", "ghijkl"}), "\x1b[1;3HX");
    // Neighbouring changes share one cursor move; a blanked cell is sent as a blank.
    EXPECT_EQ(frame({"abXYZf", "g"}), "\x1b[1;4HYZ\x1b[2;2H     ");
}

TEST_F(TerminalTest, SendsStyleChangesOnlyWhereTheStyleChanges) {
    frame({""});
    // The two rects overlap at x=1, so "b" is red, bold and dark gray; each sequence sends only
    // what differs from the previous cell: the background for "b", dropping bold and red for "c",
    // dropping the background for "d".
    EXPECT_EQ(frame({"abcd"},
                    [](Buffer& b) {
                        b.set_style(Rect{0, 0, 2, 1},
                                    Style{.fg = Color::Red, .add_modifier = Modifier::Bold});
                        b.set_style(Rect{1, 0, 2, 1}, Style{.bg = Color::DarkGray});
                    }),
              "\x1b[1;1H\x1b[1;31ma\x1b[100mb\x1b[22;39mc\x1b[49md");
}

TEST_F(TerminalTest, DroppingBoldOrDimSetsTheOtherAgain) {
    frame({""});
    // The sequence that ends bold also ends dim, so going from both to Dim alone sends it and then
    // Dim again. The frame ends with a full reset while the last written cell is still styled.
    EXPECT_EQ(frame({"abc"},
                    [](Buffer& b) {
                        b.cell({0, 0})->modifier = Modifier::Bold | Modifier::Dim;
                        b.cell({1, 0})->modifier = Modifier::Dim;
                        b.cell({2, 0})->modifier = Modifier::Bold;
                    }),
              "\x1b[1;1H\x1b[1;2ma\x1b[22;2mb\x1b[22;1mc\x1b[0m");
}

TEST_F(TerminalTest, WideCharactersAdvanceTheCursorTwoColumns) {
    frame({"abcd"});
    // The covered cell is not sent and no cursor move is needed after the wide glyph.
    EXPECT_EQ(frame({"世xd"}), "\x1b[1;1H世x");
    // The cell the glyph used to cover is sent again.
    EXPECT_EQ(frame({"a xd"}), "\x1b[1;1Ha ");
}

TEST_F(TerminalTest, NewSizeClearsTheScreenAndRedrawsEverything) {
    frame({"ab"});
    // The frame drawn at 6x2 is now stale; the next draw clears, redraws everything at 3x1 and
    // does not hide the cursor again.
    size = Size{3, 1};
    EXPECT_EQ(frame({"ab"}), "\x1b[2J\x1b[1;1Hab");
    EXPECT_EQ(terminal.area(), (Rect{0, 0, 3, 1}));
}

TEST_F(TerminalTest, SizeErrorEndsTheFrameWithoutOutput) {
    // The size is queried before anything is written, so a failure there leaves no partial output.
    size = std::unexpected(std::make_error_code(std::errc::not_a_stream));
    EXPECT_EQ(terminal.draw([](Buffer&) {}),
              std::unexpected(std::make_error_code(std::errc::not_a_stream)));
    EXPECT_EQ(written, "");
}

TEST(TerminalRelease, ShowsTheCursorAgainOnlyIfItWasHidden) {
    std::string written;
    {
        // A terminal that never drew never hid the cursor, so its destructor writes nothing.
        Terminal terminal(string_output(written), [] { return Size{1, 1}; });
    }
    EXPECT_EQ(written, "");
    {
        Terminal terminal(string_output(written), [] { return Size{1, 1}; });
        ASSERT_TRUE(terminal.draw([](Buffer&) {}));
        // Cleared after the draw, so only the destructor's output is checked.
        written.clear();
    }
    EXPECT_EQ(written, "\x1b[?25h");
}

TEST(TerminalRelease, ReportsAFailureToShowTheCursor) {
    bool broken = false;
    {
        Terminal terminal(
            [&](std::string_view) -> std::expected<void, std::error_code> {
                if (broken) {
                    return std::unexpected(std::make_error_code(std::errc::broken_pipe));
                }
                return {};
            },
            [] {
                return Size{1, 1};
            });
        ASSERT_TRUE(terminal.draw([](Buffer&) {}));
        broken = true;
        // Capture starts inside the scope, because the destructor writes to stderr at the closing
        // brace.
        testing::internal::CaptureStderr();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to show the cursor: " +
                  std::make_error_code(std::errc::broken_pipe).message() + "\n");
}

}  // namespace
}  // namespace termui
