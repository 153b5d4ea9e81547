/*
 * Tests LineSplitter by feeding bytes in chunks of a given size and collecting every emitted line,
 * including what finish flushes. The cases cover LF and CRLF endings and a lone CR kept as
 * content. They also cover lines over the byte limit, which are cut on a character boundary and
 * tagged with how many bytes were left out.
 */
#include "line_splitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::platform {
namespace {

std::vector<std::string> split(std::string_view bytes, std::size_t chunk, std::size_t limit) {
    LineSplitter splitter(limit);
    std::vector<std::string> lines;
    const auto emit = [&](std::string_view line) { lines.emplace_back(line); };
    // The last chunk may be shorter; substr clips it at the end of the input.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        splitter.feed(bytes.substr(at, chunk), emit);
    }
    splitter.finish(emit);
    return lines;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class Splitting : public testing::TestWithParam<SplitCase> {};

// Whole, and a byte at a time: where the reads happen to end must not matter.
TEST_P(Splitting, GivesTheSameLinesHoweverTheBytesArrive) {
    constexpr std::size_t kLimit = 8;
    // A chunk one byte longer than the input feeds it whole in a single call.
    EXPECT_EQ(split(GetParam().bytes, GetParam().bytes.size() + 1, kLimit), GetParam().lines);
    EXPECT_EQ(split(GetParam().bytes, 1, kLimit), GetParam().lines);
}

// With limit 8, "123456789\r\n" keeps 8 bytes and counts 1 left out, with the CRLF not counted. In
// "1234567\xC3\xA9" the two-byte character would straddle byte 8, so the cut falls at 7 and 2
// bytes are counted. A lone CR inside a line, or at the very end, stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting,
    testing::Values(
        SplitCase{"CrLfAndALastLineWithoutNewline", "a\r\n\nb\rc\nd\r", {"a", "", "b\rc", "d\r"}},
        SplitCase{"AtTheLimitWhole", "12345678\n12345678\r\n", {"12345678", "12345678"}},
        SplitCase{"OverTheLimitCutWithTheCount",
                  "123456789\r\nnext\n",
                  {"12345678 [… 1 bytes left out]", "next"}},
        SplitCase{"CutWhileStillArriving", "1234567890abc", {"12345678 [… 5 bytes left out]"}},
        SplitCase{"CrAfterTheCutIsNoContent",
                  "12345678" + std::string(100, 'x') + "\r\n",
                  {"12345678 [… 100 bytes left out]"}},
        SplitCase{"CutNeverSplitsACharacter",
                  "1234567\xC3\xA9\n123456\xE2\x82\xAC!\n1234567\xF0\x9F\x98\x80\n",
                  {"1234567 [… 2 bytes left out]", "123456 [… 4 bytes left out]",
                   "1234567 [… 4 bytes left out]"}},
        SplitCase{"AWholeCharacterAtTheCutStays",
                  "123456\xC3\xA9xyz\n",
                  {"123456\xC3\xA9 [… 3 bytes left out]"}}),
    [](const auto& info) { return info.param.name; });

TEST(Splitting, AHugeLineInPipeSizedReadsKeepsTheLimit) {
    // 3 × max_line_bytes + 17 bytes arrive in 8192-byte reads. Only max_line_bytes are kept, the
    // other 2 × max_line_bytes + 17 are counted, and the following line still comes out whole.
    const std::string huge(3 * max_line_bytes + 17, 'x');
    const auto lines = split(huge + "\nafter\n", 8192, max_line_bytes);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], std::string(max_line_bytes, 'x') + " [… " +
                            std::to_string(2 * max_line_bytes + 17) + " bytes left out]");
    EXPECT_EQ(lines[1], "after");
}

}  // namespace
}  // namespace kelvo::platform
