/*
 * Tests OutputLines, a store of output lines that records for each line whether it came from the
 * error stream. Large fills check that every line is given back through operator[] with its text
 * and stream. The memory use stays close to the text size, and a line longer than a block is kept
 * whole. Further tests cover last(count, from) and copies that compare equal but then grow apart.
 */
#include "kelvo/builder/tui/output_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder::tui {

// Lets googletest print an OutputLine as out("…") or err("…") in failure messages; it is found by
// argument lookup in this namespace.
void PrintTo(const OutputLine& line, std::ostream* os) {
    *os << (line.is_stderr ? "err(" : "out(") << testing::PrintToString(std::string(line.text))
        << ")";
}

namespace {

// Line i: i % 97 copies of a letter (empty ones too), the error stream every third line.
std::string text_of(std::size_t i) {
    return std::string(i % 97, static_cast<char>('a' + i % 26));
}

OutputLines filled(std::size_t count) {
    OutputLines lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back(text_of(i), i % 3 == 0);
    }
    return lines;
}

// Enough lines to fill several blocks, so that lines meet block ends of every kind.
constexpr std::size_t kMany = 200'000;

TEST(OutputLines, GivesBackEveryLineWithItsStream) {
    const OutputLines lines = filled(kMany);
    ASSERT_EQ(lines.size(), kMany);
    for (std::size_t i = 0; i < kMany; ++i) {
        // ASSERT stops at the first wrong line instead of reporting up to 200,000 failures.
        ASSERT_EQ(lines[i], (OutputLine{text_of(i), i % 3 == 0})) << "line " << i;
    }
}

TEST(OutputLines, TakesLittleMoreThanTheText) {
    const OutputLines lines = filled(kMany);
    std::size_t text = 0;
    for (std::size_t i = 0; i < kMany; ++i) {
        text += text_of(i).size();
    }
    // The index at 8 bytes a line, doubled while it grows, and a part-filled block.
    EXPECT_LE(lines.allocated_bytes(), text + 16 * kMany + 1024 * 1024);
}

TEST(OutputLines, KeepsALineLargerThanABlockWhole) {
    OutputLines lines;
    // Three MiB of one letter. The empty line after it checks that a zero-length line right after
    // a huge one is kept too.
    const std::string huge(3 * 1024 * 1024, 'h');
    lines.push_back("before", false);
    lines.push_back(huge, true);
    lines.push_back("", false);
    lines.push_back("after", true);
    EXPECT_EQ(lines.last(4), (std::vector<OutputLine>{
                                 {"before", false}, {huge, true}, {"", false}, {"after", true}}));
}

TEST(OutputLines, LastTakesTheEndButNothingBeforeFrom) {
    OutputLines lines;
    for (const char* text : {"0", "1", "2", "3", "4"}) {
        lines.push_back(text, false);
    }
    struct Case {
        std::size_t count;
        std::size_t from;
        std::vector<std::string_view> texts;
    };
    // last gives up to `count` lines from the end, never one with an index below `from`. For
    // example, count 9 from 3 gives "3" and "4". A `from` of 5 or more, at or past the size, gives
    // nothing.
    const Case cases[] = {
        {2, 0, {"3", "4"}}, {9, 0, {"0", "1", "2", "3", "4"}},
        {9, 3, {"3", "4"}}, {1, 3, {"4"}},
        {0, 0, {}},         {3, 5, {}},
        {3, 7, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> texts;
        for (const OutputLine& line : lines.last(c.count, c.from)) {
            texts.push_back(line.text);
        }
        EXPECT_EQ(texts, c.texts) << c.count << " from " << c.from;
    }
}

TEST(OutputLines, ACopyIsEqualAndGrowsOnItsOwn) {
    const OutputLines original = filled(1000);
    OutputLines copy = original;
    EXPECT_EQ(copy, original);
    copy.push_back("more", false);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy[1000], (OutputLine{"more", false}));
    EXPECT_EQ(copy[999], original[999]);
    OutputLines other_stream = filled(999);
    other_stream.push_back(text_of(999), false);
    EXPECT_NE(other_stream, original);
}

}  // namespace
}  // namespace kelvo::builder::tui
