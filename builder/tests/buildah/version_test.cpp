/*
 * Tests parse_version, which takes the dotted run after the first word "version" in buildah's
 * output, matched in any case, and version_at_least, which compares dotted versions field by field
 * as numbers.
 */
#include "kelvo/builder/buildah/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder::buildah {
namespace {

// A tab may follow the word, trailing dashes are dropped from the run, and only the first
// "version" counts, so a later 9.9 is ignored.
TEST(ParseVersion, TakesTheRunAfterTheWordVersion) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"buildah version 1.33.7 (image-spec 1.1.0, runtime-spec 1.1.0)\n", "1.33.7"},
        {"buildah version 1.28.2 (image-spec 1.1.0-rc2, runtime-spec 1.0.2-dev)", "1.28.2"},
        {"  BUILDAH VERSION\t1.30.0-dev--  ", "1.30.0-dev"},
        {"buildah version 1.9 (image-spec)", "1.9"},
        {"version 2.0", "2.0"},
        {"buildah version 1.35.0\nversion 9.9", "1.35.0"},
    };
    for (const auto& [output, version] : cases) {
        EXPECT_EQ(parse_version(output), version) << output;
    }
}

// A run without a dot, a v before the digits or no word version all fail; the message quotes the
// output with surrounding whitespace trimmed.
TEST(ParseVersion, FailsWithoutADottedRun) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Buildah Version: v1.30.0", "Buildah Version: v1.30.0"},
        {"  buildah 1.30.0\n", "buildah 1.30.0"},
        {"buildah version 130", "buildah version 130"},
        {"", ""},
    };
    for (const auto& [output, shown] : cases) {
        const auto version = parse_version(output);
        ASSERT_FALSE(version) << output;
        EXPECT_EQ(version.error().message(),
                  "Failed to parse buildah version output: Could not parse version from: " + shown);
    }
}

// A missing field loses and an extra one wins, a -dev suffix is ignored, and empty or too-large
// fields fail. A minimum that is not a version, such as latest, is always met.
TEST(VersionAtLeast, ComparesNumbersInOrder) {
    struct Case {
        const char* version;
        const char* minimum;
        bool enough;
    };
    const std::vector<Case> cases = {
        {"1.28.0", "1.28.0", true},        {"1.28.1", "1.28.0", true},
        {"1.33.7", "1.28.0", true},        {"2.0", "1.28.0", true},
        {"1.28.0-dev", "1.28.0", true},    {"1.100.0", "1.28.0", true},
        {"1.27.9", "1.28.0", false},       {"1.28", "1.28.0", false},
        {"1.9", "1.28.0", false},          {"1.28.0.1", "1.28.0", true},
        {"v1.30.0", "1.28.0", false},      {"1..30", "1.28.0", false},
        {"4294967296.0", "1.28.0", false}, {"1.30.0", "latest", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(version_at_least(c.version, c.minimum), c.enough)
            << c.version << " against " << c.minimum;
    }
}

}  // namespace
}  // namespace kelvo::builder::buildah
