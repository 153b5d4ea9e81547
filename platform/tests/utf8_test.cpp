/*
 * Tests the UTF-8 helpers: lossy conversion, validation, decoding one character, encoding a code
 * point, and showing a path. A case counts as valid exactly when lossy conversion leaves its bytes
 * unchanged.
 */
#include <gtest/gtest.h>

#include <kelvo/platform/utf8.hpp>

namespace kelvo::platform {
namespace {

// A truncated but well-started sequence becomes one U+FFFD; a byte that cannot begin or continue
// one becomes its own. In the table example, F1 80 80 gives one, E1 80 one, C2 one, and each of 80
// and BF one. ED A0 gives two because ED allows only 80..9F next, and F0 80 and F4 90 fail at
// their second byte for the same reason.
TEST(Utf8, LossyReplacesEachMaximalInvalidSubpart) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd", "caf\xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd"},
        // The example of the Unicode Standard (Table 3-8).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"Hello\xC2 There\xFF Goodbye", "Hello\uFFFD There\uFFFD Goodbye"},
        {"Hello\xC0\x80 There\xE6\x83 Goodbye", "Hello\uFFFD\uFFFD There\uFFFD Goodbye"},
        {"\xF5"
         "foo\xF5\x80"
         "bar",
         "\uFFFDfoo\uFFFD\uFFFDbar"},
        {"\xF1"
         "foo\xF1\x80"
         "bar\xF1\x80\x80"
         "baz",
         "\uFFFDfoo\uFFFDbar\uFFFDbaz"},
        {"\xF4"
         "foo\xF4\x80"
         "bar\xF4\xBF"
         "baz",
         "\uFFFDfoo\uFFFDbar\uFFFD\uFFFDbaz"},
        {"\xF0\x80\x80\x80"
         "foo\xF0\x90\x80\x80"
         "bar",
         "\uFFFD\uFFFD\uFFFD\uFFFDfoo\U00010000bar"},
        {"\xF0\x90\x80"
         "foo",
         "\uFFFDfoo"},
        {"\xED\xA0\x80"
         "foo\xED\x9F\xBF",
         "\uFFFD\uFFFD\uFFFDfoo\uD7FF"},                   // surrogates are not UTF-8
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"end\xE2\x82", "end\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
        // Valid exactly when the lossy output equals the input.
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << testing::PrintToString(c.bytes);
    }
}

// The truncated F0 9F 98 is invalid, with a length of 3 that covers the whole cut sequence.
TEST(Utf8, DecodesCodePoints) {
    EXPECT_EQ(decode_utf8("\xe2\x82\xac!").code_point, U'\u20AC');
    EXPECT_EQ(decode_utf8("\xe2\x82\xac!").length, 3u);
    EXPECT_EQ(decode_utf8("\xf0\x9f\x98\x80").code_point, U'\U0001F600');
    const DecodedChar truncated = decode_utf8("\xf0\x9f\x98");
    EXPECT_FALSE(truncated.valid);
    EXPECT_EQ(truncated.length, 3u);
}

// D800 is a surrogate and 0x110000 is beyond U+10FFFF; neither is a scalar value, so each becomes
// U+FFFD.
TEST(Utf8, AppendsScalarValuesAndReplacesTheRest) {
    std::string out;
    for (char32_t c :
         {U'A', U'\u00E9', U'\u20AC', U'\U0010FFFF', char32_t{0xD800}, char32_t{0x110000}}) {
        append_utf8(out, c);
    }
    EXPECT_EQ(out, "A\u00E9\u20AC\U0010FFFF\uFFFD\uFFFD");
}

// The valid é is kept and only the stray FF byte is replaced.
TEST(Utf8, PathShownWithReplacementForInvalidBytes) {
    EXPECT_EQ(path_to_display("/srv/caf\xc3\xa9/\xff"
                              "data"),
              "/srv/caf\xc3\xa9/\uFFFDdata");
}

}  // namespace
}  // namespace kelvo::platform
