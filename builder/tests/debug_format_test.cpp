/*
 * Checks the debug formatting helpers: quoting strings with escapes, printing a duration in one
 * unit, and composing records, string lists, string maps and optionals into one line of text. Each
 * test feeds a table of inputs through one helper and compares the text exactly.
 */
#include "kelvo/builder/debug_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder::debug {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(DebugFormatTest, QuotedEscapesQuotesBackslashesAndControlCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"a \"q\" \\ \n\r\t\0 \x1b"s, R"("a \"q\" \\ \n\r\t\0 \u{1b}")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\u0085 \u009f", R"("\u{85} \u{9f}")"},                   // C1 controls
        {"caf\u00e9 \u00a0 ✓ 'x'", "\"caf\u00e9 \u00a0 ✓ 'x'\""},  // printable: as is
        {"\xc2", "\"\xc2\""},                                      // cut-off sequence: as is
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(quote(input), expected);
    }
}

// The unit is the largest of ns, µs, ms and s for which the magnitude is at least one, with
// trailing fraction zeros dropped. For example, 1500ns is at least 1µs, so it prints as 1.5µs.
// Seconds are the largest unit, so 1h prints as 3600s, and 1s+1ns keeps all nine fraction digits.
// The most negative count must print exactly, with no overflow when it is negated.
TEST(DebugFormatTest, DurationUsesTheLargestUnitOfAtLeastOne) {
    const std::vector<std::pair<std::chrono::nanoseconds, std::string>> cases = {
        {0ns, "0ns"},
        {1ns, "1ns"},
        {999ns, "999ns"},
        {1us, "1µs"},
        {1500ns, "1.5µs"},
        {250ms, "250ms"},
        {1001us, "1.001ms"},
        {1s, "1s"},
        {1500ms, "1.5s"},
        {30s, "30s"},
        {90s, "90s"},
        {1h, "3600s"},
        {1s + 1ns, "1.000000001s"},
        {-1500ms, "-1.5s"},
        {std::chrono::nanoseconds::min(), "-9223372036.854775808s"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(duration(value), expected) << value.count() << "ns";
    }
}

// A record with no fields prints only its name. string_map sorts by key, so {b, a} prints with a
// first. optional wraps a present value as Some(...) using the given formatter and prints an empty
// one as None.
TEST(DebugFormatTest, RecordsListsMapsAndOptionals) {
    EXPECT_EQ(Record("BuildahCommand")
                  .field("program", quote("buildah"))
                  .field("args", string_list(std::vector<std::string>{"from", "alpine"}))
                  .field("env", string_map({}))
                  .finish(),
              R"(BuildahCommand { program: "buildah", args: ["from", "alpine"], env: {} })");
    EXPECT_EQ(Record("Scratch").finish(), "Scratch");
    EXPECT_EQ(string_list({}), "[]");
    EXPECT_EQ(string_map({{"b", "2"}, {"a", "1"}}), R"({"a": "1", "b": "2"})");
    EXPECT_EQ(optional(std::optional<std::string>("x"), quote), R"(Some("x"))");
    EXPECT_EQ(optional(std::optional<std::string>(), quote), "None");
}

}  // namespace
}  // namespace kelvo::builder::debug
