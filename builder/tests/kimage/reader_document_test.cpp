// The document as a whole: how many there are, its root, YAML syntax errors, and the limits
// that keep hostile documents from exhausting the stack, memory or time.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "kelvo/builder/kimage/yaml_reader.hpp"

namespace kelvo::builder::kimage {
namespace {

struct DocumentCase {
    const char* name;
    std::string yaml;
    std::string message;
    friend void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }
};

class DocumentErrors : public testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentErrors, GiveTheMessage) {
    auto read = read_kimage(GetParam().yaml);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, DocumentErrors,
    testing::Values(
        DocumentCase{"Empty", "", "EOF while parsing a value"},
        DocumentCase{"OnlyComments", "# nothing\n  # here\n", "EOF while parsing a value"},
        DocumentCase{"TwoDocuments", "base: a\n---\nbase: b\n",
                     "deserializing from YAML containing more than one document is not supported"},
        DocumentCase{"RootIsList", "- base\n",
                     "invalid type: sequence, expected struct KImage at line 1 column 1"},
        DocumentCase{"RootIsNull", "~\n",
                     "invalid type: unit value, expected struct KImage at line 1 column 1"},
        DocumentCase{"RootIsText", "hello\n",
                     "invalid type: string \"hello\", expected struct KImage at line 1 column 1"},
        DocumentCase{"UnknownTopLevelKey", "base: alpine\nsteps2: []\n",
                     "unknown field `steps2`, expected one of `version`, `runtime`, `base`, "
                     "`build`, `steps`, `platform`, `stages`, `wasm`, `env`, `workdir`, `expose`, "
                     "`cmd`, `entrypoint`, `user`, `labels`, `volumes`, `healthcheck`, "
                     "`stopsignal`, `args` at line 2 column 1"},
        DocumentCase{"SyntaxErrorInBlock", "base: alpine\n  user: x\n",
                     "mapping values are not allowed in this context at line 2 column 7"},
        DocumentCase{"UnclosedFlowSequence", "volumes: [a, b\n",
                     "did not find expected ',' or ']' at line 2 column 1, while parsing a flow "
                     "sequence at line 1 column 10"},
        DocumentCase{"InvalidUtf8", "base: \xff\n", "invalid leading UTF-8 octet at byte 6"},
        DocumentCase{"UndefinedAlias", "base: *nowhere\n",
                     "found undefined alias `nowhere` at line 1 column 7"},
        DocumentCase{"RecursiveSequence", "volumes: &a [*a]\n",
                     "recursive alias `a` refers to a node that contains it at line 1 column 14"},
        DocumentCase{"RecursiveMapping", "stages: &s {app: *s}\n",
                     "recursive alias `s` refers to a node that contains it at line 1 column 18"}),
    [](const auto& info) { return info.param.name; });

TEST(Reader, DocumentStartAloneReadsAsEmptyImage) {
    EXPECT_EQ(read_kimage("---\n"), KImage{});
}

std::string nested_sequences(std::size_t depth) {
    return "volumes: " + std::string(depth, '[') + std::string(depth, ']') + "\n";
}

TEST(Reader, NestingIsLimitedTo128Levels) {
    // The top-level mapping is the first level.
    auto deepest_allowed = read_kimage(nested_sequences(127));
    ASSERT_FALSE(deepest_allowed.has_value());
    EXPECT_EQ(deepest_allowed.error(),
              "volumes[0]: invalid type: sequence, expected a string at line 1 column 11");

    EXPECT_EQ(read_kimage(nested_sequences(128)).error(),
              "nesting deeper than 128 levels at line 1 column 137");
}

// Regression: a deep document must meet the limit, not overflow the stack first.
TEST(Reader, DeepDocumentsEndInTheNestingError) {
    EXPECT_EQ(read_kimage(nested_sequences(10'000)).error(),
              "nesting deeper than 128 levels at line 1 column 137");

    // Indented block nesting grows quadratically in text; a thousand levels make the point.
    std::string block = "stages:\n";
    for (int level = 1; level <= 1'000; ++level) {
        block += std::string(2 * std::size_t(level), ' ') + "a:\n";
    }
    EXPECT_EQ(read_kimage(block).error(), "nesting deeper than 128 levels at line 129 column 257");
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
    EXPECT_TRUE(read.error().find("aliases expand the document beyond the reading limit of") !=
                std::string::npos)
        << read.error();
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
    EXPECT_EQ(read.error(),
              "volumes[7]: aliases expand the document beyond the reading limit of 116402 nodes "
              "and scalar bytes at line 1 column 11");
}

TEST(Reader, ClassicLaughsEndAtTheFirstMisfit) {
    std::string yaml = "base: x\nvolumes: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    yaml += "labels: {b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a]}\n";
    EXPECT_EQ(read_kimage(yaml).error(),
              "labels.b: invalid type: sequence, expected a string at line 3 column 13");
}

TEST(Reader, AliasesWithinTheAllowanceAreExpanded) {
    auto read = read_kimage(
        "stages:\n"
        "  a: &shared {base: alpine, steps: [{run: make}], volumes: [/data]}\n"
        "  b: *shared\n");
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_EQ(read->stages->size(), 2u);
    EXPECT_EQ((*read->stages)[0].second, (*read->stages)[1].second);
    EXPECT_EQ((*read->stages)[1].second.volumes, std::vector<std::string>{"/data"});
}

}  // namespace
}  // namespace kelvo::builder::kimage
