/*
 * Tests parse_build_args with a fixed map standing in for the environment. It covers values given
 * inline or looked up, later repeats winning, unknown names dropped and empty names refused.
 */
#include "build_args.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelvo::tool {
namespace {

// EMPTY is present with an empty value, which must be kept; MISSING is absent.
const std::map<std::string, std::string> environment{{"FROM_ENV", "env value"}, {"EMPTY", ""}};

std::optional<std::string> lookup(const std::string& name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional(found->second);
}

TEST(BuildArgs, ValuesComeFromTheArgumentOrTheEnvironment) {
    const std::vector<std::string> arguments = {"A=1",   "B=x=y",   "C=", "FROM_ENV",
                                                "EMPTY", "MISSING", "A=2"};
    // Only the first '=' splits, so "B=x=y" gives "x=y". "A=2" overrides "A=1", and MISSING is
    // left out of the result.
    const auto values = parse_build_args(arguments, lookup);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values,
              (builder::StringMap{
                  {"A", "2"}, {"B", "x=y"}, {"C", ""}, {"FROM_ENV", "env value"}, {"EMPTY", ""}}));
}

TEST(BuildArgs, AnEmptyNameIsRefused) {
    for (const std::string argument : {"=value", ""}) {
        const std::vector<std::string> arguments = {argument};
        const auto values = parse_build_args(arguments, lookup);
        ASSERT_FALSE(values.has_value()) << argument;
        // The message quotes the argument, even an empty one as "''".
        EXPECT_NE(values.error().find("'" + argument + "'"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelvo::tool
