#include <gtest/gtest.h>

#include <kelvo/platform/unicode_text.hpp>

namespace kelvo::platform {
namespace {

TEST(UnicodeText, LowerCasesFully) {
    const struct {
        const char* text;
        const char* lower;
    } cases[] = {
        {"Dockerfile.PROD", "dockerfile.prod"},
        {"\u00C0\u00C9\u00D6", "\u00E0\u00E9\u00F6"},
        {"\u03A3\u0391\u03A3 \u039F\u0394\u039F\u03A3",
         "\u03C3\u03B1\u03C2 \u03BF\u03B4\u03BF\u03C2"},
        {"\u0130", "i\u0307"},  // İ lower-cases to two code points
        {"Stra\u00DFe", "stra\u00DFe"},
        {"\uFF21", "\uFF41"},  // fullwidth A
        {"A\xff", "a\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
    }
}

TEST(UnicodeText, WhiteSpaceProperty) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680',
                       U'\u2003', U'\u2028', U'\u202F', U'\u3000'}) {
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\0', U'\u200B', U'\uFEFF', U'\u180E'}) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(UnicodeText, TrimsWhiteSpaceAtBothEnds) {
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"  error: failed \n", "error: failed"},
        {"\u3000\u00A0inner  space\u2029\u0085", "inner  space"},
        {"\xff x \xff", "\xff x \xff"},  // invalid bytes are not white space
        {" x\xe3\x80", "x\xe3\x80"},     // a cut U+3000 is not either
        {"\u200Bx\u200B", "\u200Bx\u200B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << testing::PrintToString(c.text);
    }
}

TEST(UnicodeText, DisplayWidth) {
    const struct {
        std::string text;
        std::size_t width;
    } cases[] = {
        {"", 0},
        {"build", 5},
        {"\u65E5\u672C\u8A9E", 6},  // CJK ideographs
        {"\uD55C\uAE00", 4},        // Hangul syllables
        {"\uFF48\uFF49", 4},        // fullwidth letters
        {"\uFF76", 1},              // halfwidth katakana
        {"\U0001F600", 2},          // emoji
        {"e\u0301", 1},             // combining acute accent
        {"a\u200Bb\u200D", 2},      // zero-width space and joiner
        {"\u1112\u1161", 2},        // leading jamo plus a vowel that joins it
        {"\x1b[0m\t", 3},           // controls take no column, "[0m" does
        {"\u00AD", 1},              // soft hyphen is shown
        {"\u00E9\u2500", 2},        // ambiguous width counts as narrow
        {"\xff\xfe", 2},            // each invalid byte shows as U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_width(c.text), c.width) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace kelvo::platform
