/*
 * Tests Paragraph rendering: each line's own alignment against the paragraph's, clipping at the
 * area edge, word wrapping, scrolling and how styles stack. Every case draws into a fresh buffer
 * of a given size and compares it with a buffer built from plain strings.
 */
#include "termui/paragraph.hpp"

#include <gtest/gtest.h>

namespace termui {
namespace {

// The buffer starts at the origin and the paragraph fills all of it, so the rows of the result are
// exactly the rows the paragraph produced.
Buffer render(const Paragraph& paragraph, std::uint16_t width, std::uint16_t height) {
    Buffer buffer(Rect{0, 0, width, height});
    paragraph.render(buffer.area(), buffer);
    return buffer;
}

TEST(Paragraph, AlignsEachLineOnItsOwn) {
    const Text text({"ab", "abcd", Line("x", Style{}), "abcdefghi"});
    Text with_own = text;
    // Only the third line gets its own Right alignment, so the first two expectations show that it
    // wins over both the default and Center, while the last shows plain text following the
    // paragraph.
    with_own.lines[2].alignment = Alignment::Right;
    EXPECT_EQ(render(Paragraph(with_own), 7, 4),
              Buffer::with_lines({"ab     ", "abcd   ", "      x", "abcdefg"}));
    // Spare columns split with the extra one on the right: "ab" in 7 leaves 5, giving 2 blanks
    // before and 3 after; "abcdefghi" is cut to 7 whatever the alignment.
    EXPECT_EQ(render(Paragraph(with_own).alignment(Alignment::Center), 7, 4),
              Buffer::with_lines({"  ab   ", " abcd  ", "      x", "abcdefg"}));
    EXPECT_EQ(render(Paragraph(text).alignment(Alignment::Right), 7, 4),
              Buffer::with_lines({"     ab", "   abcd", "      x", "abcdefg"}));
}

TEST(Paragraph, CutsAtTheAreaWithoutSplittingACharacter) {
    // "ab" and 世 fill 4 of the 5 columns; 界 needs two and only one is left, so it is dropped and
    // the cell stays blank, while height 2 drops the line "3".
    EXPECT_EQ(render(Paragraph(Text("ab世界\n2\n3")), 5, 2),
              Buffer::with_lines({"ab世 ", "2    "}));
}

struct WrapCase {
    std::uint16_t width;
    std::string_view text;
    std::vector<std::string_view> rows;
};

TEST(Paragraph, WrapsAtBlanksKeepingLeadingBlanks) {
    // Together the cases show that blanks at a break are dropped ("thing", "AAA") but blanks at
    // the start of a source line are kept, and that words longer than the width are cut mid-word
    // ("   abc" then "defgh").
    const WrapCase cases[] = {
        {10, "AAA AAA AAAAA AA AAAAAA", {"AAA AAA", "AAAAA AA", "AAAAAA"}},
        {20, "AAAAAAAAAAAAAAAAAAAA    AAA", {"AAAAAAAAAAAAAAAAAAAA", "AAA"}},
        {12, "  - first  thing\n    - second", {"  - first", "thing", "    - second"}},
        {6, "   abcdefgh", {"   abc", "defgh"}},
        {4, "abcdefghij", {"abcd", "efgh", "ij"}},
        {4, "ab cdefghij", {"ab", "cdef", "ghij"}},
        {5, "a\n\nb  ", {"a", "", "b  "}},
        {3, "ab世界", {"ab", "世", "界"}},
        {14, "Build failed: exit status 1", {"Build failed: ", "exit status 1"}},
    };
    for (const auto& c : cases) {
        // One row more than expected, so the extra row must stay blank and nothing may spill past
        // the last wrapped row.
        const auto height = static_cast<std::uint16_t>(c.rows.size() + 1);
        Buffer expected(Rect{0, 0, c.width, height});
        for (std::uint16_t y = 0; y < c.rows.size(); ++y) {
            expected.set_string(0, y, c.rows[y], Style{});
        }
        EXPECT_EQ(render(Paragraph(Text(c.text)).wrap(), c.width, height), expected) << c.text;
        // line_count must agree with what render draws for the same width.
        EXPECT_EQ(Paragraph(Text(c.text)).wrap().line_count(c.width), c.rows.size()) << c.text;
    }
    // Without wrapping a line is one row however long.
    EXPECT_EQ(Paragraph(Text("AAA AAA AAAAA\n\nb")).line_count(2), 3u);
}

TEST(Paragraph, ScrollsRowsAfterWrappingAndColumnsWithout) {
    // At width 2 the wrapped rows are aa, bb, cc, dd; scroll(1) skips one wrapped row and the
    // height of 2 shows the next two.
    EXPECT_EQ(render(Paragraph(Text("aa bb cc dd")).wrap().scroll(1), 2, 2),
              Buffer::with_lines({"bb", "cc"}));
    // Without wrapping the second value shifts columns: 世 takes columns 0-1 and 界 columns 2-3, so
    // skipping 3 columns cuts 界 in half, leaving a blank before "x".
    EXPECT_EQ(render(Paragraph(Text("abcdef\n世界x")).scroll(0, 3), 4, 2),
              Buffer::with_lines({"def ", " x  "}));
}

TEST(Paragraph, LaysSpanOverLineOverTextOverParagraphStyle) {
    Text text({Line({Span("a", Style{.fg = Color::Red}), Span("b")},
                    Style{.add_modifier = Modifier::Italic})},
              Style{.fg = Color::Green});
    // The paragraph's blue background also covers the block's border cells.
    const Buffer buffer = render(Paragraph(text)
                                     .style(Style{.bg = Color::Blue})
                                     .block(Block().border_style(Style{.fg = Color::Cyan})),
                                 4, 3);
    // Layers are applied from widest to narrowest, so the red span on "a" sits over the line's
    // italic and the text's green, and "b" keeps green.
    Buffer expected = Buffer::with_lines({"┌──┐", "│ab│", "└──┘"});
    expected.set_style(expected.area(), Style{.fg = Color::Cyan, .bg = Color::Blue});
    expected.set_style(Rect{1, 1, 2, 1},
                       Style{.fg = Color::Green, .add_modifier = Modifier::Italic});
    expected.set_style(Rect{1, 1, 1, 1}, Style{.fg = Color::Red});
    EXPECT_EQ(buffer, expected);
}

}  // namespace
}  // namespace termui
