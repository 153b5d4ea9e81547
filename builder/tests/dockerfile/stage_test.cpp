/*
 * Checks how a Stage answers to a reference text: by its exact name, or by its index written in
 * decimal. Also checks which identifier it reports. Each reference is tried against a stage 1
 * without a name and a stage 1 named builder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {
namespace {

struct MatchCase {
    std::string reference;
    bool matches_unnamed_1;
    bool matches_named_builder_1;
};

TEST(StageTest, MatchesItsNameOrItsIndex) {
    const Stage unnamed{.index = 1};
    const Stage named{.index = 1, .name = "builder"};
    // A number may carry one leading plus and any leading zeros, but no minus, no blanks and no
    // trailing characters. "0" fails only because both stages have index 1, and "builder" fails
    // only for the stage without a name.
    const std::vector<MatchCase> cases = {
        {"1", true, true},
        {"+1", true, true},
        {"01", true, true},
        {"builder", false, true},
        {"Builder", false, false},  // names compare case-sensitively
        {"0", false, false},
        {"++1", false, false},
        {"-1", false, false},
        {"+", false, false},
        {"-", false, false},
        {"", false, false},
        {" 1", false, false},
        {"1 ", false, false},
        {"1a", false, false},
        {"18446744073709551617", false, false},  // beyond a machine word, not wrapped to 1
        {"99999999999999999999999999", false, false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(unnamed.matches(c.reference), c.matches_unnamed_1) << '"' << c.reference << '"';
        EXPECT_EQ(named.matches(c.reference), c.matches_named_builder_1)
            << '"' << c.reference << '"';
    }
}

TEST(StageTest, MatchesTheLargestIndex) {
    // The largest size_t must still be accepted, so the check that refuses overlong numbers cannot
    // also refuse SIZE_MAX itself.
    const Stage last{.index = SIZE_MAX};
    EXPECT_TRUE(last.matches(std::to_string(SIZE_MAX)));
}

// The name wins when it is set. Otherwise the index is given in decimal.
TEST(StageTest, IdentifierIsTheNameElseTheIndex) {
    EXPECT_EQ(Stage{.index = 0}.identifier(), "0");
    EXPECT_EQ(Stage{.index = 12}.identifier(), "12");
    EXPECT_EQ((Stage{.index = 3, .name = "web"}.identifier()), "web");
}

}  // namespace
}  // namespace kelvo::builder
