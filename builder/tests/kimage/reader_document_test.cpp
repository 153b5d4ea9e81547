// The document as a whole: how many there are, its root, YAML syntax errors, and the limits
// that keep hostile documents from exhausting the stack, memory or time.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "kelvo/builder/kimage/yaml_reader.hpp"

namespace kelvo::builder::kimage {
namespace {

TEST(Reader, DocumentStartAloneReadsAsEmptyImage) {
    EXPECT_EQ(read_kimage("---\n"), KImage{});
}

std::string nested_sequences(std::size_t depth) {
    return "volumes: " + std::string(depth, '[') + std::string(depth, ']') + "\n";
}

// The message keeps the place it names; line and column stand beside it where the reader knows
// them, the problem's place first for a syntax error. Messages are golden cases.
TEST(Reader, ErrorsCarryTheirLineAndColumn) {
    using Place = std::pair<std::size_t, std::size_t>;
    const auto place = [](std::string_view yaml) {
        const auto read = read_kimage(yaml);
        EXPECT_FALSE(read.has_value()) << yaml;
        return read ? Place{} : Place{read.error().line, read.error().column};
    };
    EXPECT_EQ(place("base: alpine\n  user: x\n"), (Place{2, 7}));
    EXPECT_EQ(place("volumes: [a, b\n"), (Place{2, 1}));
    EXPECT_EQ(place("base: a\n---\nbase: b\n"), (Place{2, 1}));
    EXPECT_EQ(place("steps:\n  - run: 123\n"), (Place{2, 10}));
    // Text that is not UTF-8 is refused at a byte, and an empty text has no place.
    EXPECT_EQ(place("base: \xff\n"), (Place{0, 0}));
    EXPECT_EQ(place(""), (Place{0, 0}));
}

TEST(Reader, NestingIsLimitedTo128Levels) {
    // The top-level mapping is the first level.
    auto deepest_allowed = read_kimage(nested_sequences(127));
    ASSERT_FALSE(deepest_allowed.has_value());
    EXPECT_EQ(
        deepest_allowed.error(),
        (LocatedError{
            1, 11, "volumes[0]: invalid type: sequence, expected a string at line 1 column 11"}));

    EXPECT_EQ(read_kimage(nested_sequences(128)).error(),
              (LocatedError{1, 137, "nesting deeper than 128 levels at line 1 column 137"}));
}

// Regression: a deep document must meet the limit, not overflow the stack first.
TEST(Reader, DeepDocumentsEndInTheNestingError) {
    EXPECT_EQ(read_kimage(nested_sequences(10'000)).error(),
              (LocatedError{1, 137, "nesting deeper than 128 levels at line 1 column 137"}));

    // Indented block nesting grows quadratically in text; a thousand levels make the point.
    std::string block = "stages:\n";
    for (int level = 1; level <= 1'000; ++level) {
        block += std::string(2 * std::size_t(level), ' ') + "a:\n";
    }
    EXPECT_EQ(read_kimage(block).error(),
              (LocatedError{129, 257, "nesting deeper than 128 levels at line 129 column 257"}));
}

// Each level repeats the one below ten times: 10^9 cache mounts if expanded.
std::string alias_bomb() {
    std::string yaml =
        "stages:\n"
        "  s0: &stage\n"
        "    base: x\n"
        "    steps: &steps\n"
        "      - &step\n"
        "        run: x\n"
        "        cache: &cache\n";
    for (int i = 0; i < 1000; ++i) {
        yaml += "          - target: /t\n";
    }
    yaml += "      - *step\n";
    for (int i = 0; i < 998; ++i) {
        yaml += "      - *step\n";
    }
    for (int i = 1; i < 1000; ++i) {
        yaml += "  s" + std::to_string(i) + ": *stage\n";
    }
    return yaml;
}

TEST(Reader, AliasBombIsRefusedWithinASecond) {
    auto start = std::chrono::steady_clock::now();
    auto read = read_kimage(alias_bomb());
    auto took = std::chrono::steady_clock::now() - start;

    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().message.find(
                    "aliases expand the document beyond the reading limit of") != std::string::npos)
        << read.error().message;
    EXPECT_LT(took, std::chrono::seconds(1));
}

// Repeating a long text costs its length each time, not one node.
TEST(Reader, RepeatedLongTextIsRefused) {
    std::string yaml = "volumes: [&big '" + std::string(16 * 1024, 'x') + "'";
    for (int i = 0; i < 100; ++i) {
        yaml += ", *big";
    }
    yaml += "]\nbase: x\n";
    auto read = read_kimage(yaml);
    ASSERT_FALSE(read.has_value());
    // The limit is what the document holds (16,402) plus the allowance for aliases.
    EXPECT_EQ(
        read.error(),
        (LocatedError{
            1, 11,
            "volumes[7]: aliases expand the document beyond the reading limit of 116402 nodes "
            "and scalar bytes at line 1 column 11"}));
}

TEST(Reader, ClassicLaughsEndAtTheFirstMisfit) {
    std::string yaml = "base: x\nvolumes: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    yaml += "labels: {b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a]}\n";
    EXPECT_EQ(
        read_kimage(yaml).error(),
        (LocatedError{3, 13,
                      "labels.b: invalid type: sequence, expected a string at line 3 column 13"}));
}

TEST(Reader, AliasesWithinTheAllowanceAreExpanded) {
    auto read = read_kimage(
        "stages:\n"
        "  a: &shared {base: alpine, steps: [{run: make}], volumes: [/data]}\n"
        "  b: *shared\n");
    ASSERT_TRUE(read.has_value()) << read.error().message;
    ASSERT_EQ(read->stages->size(), 2u);
    EXPECT_EQ((*read->stages)[0].second, (*read->stages)[1].second);
    EXPECT_EQ((*read->stages)[1].second.volumes, std::vector<std::string>{"/data"});
}

}  // namespace
}  // namespace kelvo::builder::kimage
