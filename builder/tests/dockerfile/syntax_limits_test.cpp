// Large and hostile inputs end quickly in a result or a clear error: the reader is linear and
// never recurses on its input.

#include <gtest/gtest.h>

#include <string>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// 10 × 1024 × 1024 = 10,485,760 bytes, used both as a line length and as the size of the hostile
// inputs below.
constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

// Unwraps a RUN node's command as shell-form text. std::get throws std::bad_variant_access if the
// node is not RUN or is in exec form, which fails the test.
const ContinuedText& shell_text(const Node& node) {
    return std::get<ContinuedText>(std::get<RunNode>(node.kind).command);
}

TEST(SyntaxLimits, ATenMegabyteLineIsOnePiece) {
    const auto document = read("RUN " + std::string(kTenMegabytes, 'x'));
    ASSERT_TRUE(document);
    EXPECT_EQ(shell_text(document->nodes.at(0)).text().size(), kTenMegabytes);
}

// Ten million '[' never close, so the command is not a JSON array and stays shell text of the full
// length.
TEST(SyntaxLimits, DeeplyNestedJsonStaysTheShellForm) {
    const auto document = read("RUN " + std::string(kTenMegabytes, '['));
    ASSERT_TRUE(document);
    EXPECT_EQ(shell_text(document->nodes.at(0)).text().size(), kTenMegabytes);
}

TEST(SyntaxLimits, TenThousandStages) {
    std::string text;
    for (int i = 0; i < 10'000; ++i) {
        text += "FROM base AS s" + std::to_string(i) + "\nRUN step\n";
    }
    const auto document = read(text);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->nodes.size(), 20'000u);
    EXPECT_EQ(document->nodes.back().line, 20'000u);
}

// Regression: finding the source line of every value must not rescan the lines before it.
TEST(SyntaxLimits, AnEnvOfManyContinuedLines) {
    // Each of the 99,999 later keys adds two line breaks (continuation plus comment line), so one
    // ENV spans 199,999 lines.
    std::string text = "ENV A0=0";
    for (int i = 1; i < 100'000; ++i) {
        text += " \\\n# note\n  A" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    const auto document = read(text);
    ASSERT_TRUE(document);
    const auto& pairs = std::get<EnvNode>(document->nodes.at(0).kind).pairs;
    ASSERT_EQ(pairs.size(), 100'000u);
    EXPECT_EQ(pairs.back().key, "A99999");
    EXPECT_EQ(pairs.back().value.text(), "99999");
}

// 100,000 heredoc openers, each followed by path x, plus the final /d give 100,001 paths. The
// bodies follow in opener order, each closed by its E line.
TEST(SyntaxLimits, AHundredThousandHeredocsOnOneCopy) {
    std::string text = "COPY";
    for (int i = 0; i < 100'000; ++i) {
        text += " <<E x";
    }
    text += " /d\n";
    for (int i = 0; i < 100'000; ++i) {
        text += "body\nE\n";
    }
    const auto document = read(text);
    ASSERT_TRUE(document);
    const auto& copy = std::get<CopyNode>(document->nodes.at(0).kind);
    EXPECT_EQ(copy.heredocs.size(), 100'000u);
    EXPECT_EQ(copy.paths.size(), 100'001u);
}

// Four shapes must end in an error: arbitrary bytes, an ENV value of 10,485,761 quotes that leaves
// one open, a line of only '=', and a heredoc whose terminator never comes.
TEST(SyntaxLimits, BinaryAndUnbalancedInputEndInErrors) {
    std::string binary(kTenMegabytes, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>((i * 131) % 256);
    }
    EXPECT_FALSE(read(binary));
    EXPECT_FALSE(read("ENV A=" + std::string(kTenMegabytes + 1, '"')));
    EXPECT_FALSE(read(std::string(kTenMegabytes, '=')));
    EXPECT_FALSE(read("RUN <<EOF\n" + std::string(kTenMegabytes, '\n')));
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
