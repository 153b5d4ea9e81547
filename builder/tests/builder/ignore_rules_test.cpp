// Ignore files as buildah applies them to COPY and ADD; each case below was checked against
// `buildah copy --ignorefile`.

#include "ignore_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_dir.hpp"

namespace kelvo::builder {
namespace {

using test_support::TempDir;

struct IgnoreCase {
    std::vector<std::string> patterns;
    std::string path;
    bool ignored;
};

TEST(IgnoreRules, FollowsTheIgnoreFileRules) {
    const std::vector<IgnoreCase> cases = {
        // Patterns are anchored at the context's root.
        {{"secret.txt"}, "secret.txt", true},
        {{"secret.txt"}, "d/secret.txt", false},
        // '*', '?' and classes stay within one component; '!' negates nothing in a class.
        {{"*/*.c"}, "include/rootless.c", true},
        {{"*.c"}, "include/rootless.c", false},
        {{"?.txt"}, "a.txt", true},
        {{"?.txt"}, "ab.txt", false},
        {{"[a-c]x"}, "bx", true},
        {{"[^a-c]x"}, "bx", false},
        {{"[^a-c]x"}, "dx", true},
        {{"[!t]*"}, "top.go", true},
        {{"[!t]*"}, "other", false},
        {{"caf?"}, "caf\u00e9", true},
        // "**" stands for any number of whole directories, none included.
        {{"**/output*"}, "output.log", true},
        {{"**/output*"}, "a/b/output.log", true},
        {{"x/**/*.go"}, "x/a.go", true},
        {{"x/**/*.go"}, "x/y/z.go", true},
        {{"x/**/*.go"}, "y/a.go", false},
        {{"x/**"}, "x", false},
        {{"x/**"}, "x/y/z", true},
        {{"**.go"}, "top.go", false},
        // A pattern that matches a directory takes everything under it; a trailing '/' still
        // matches a file.
        {{"src"}, "src/a/b.c", true},
        {{"*"}, "x/y", true},
        {{"fileign/"}, "fileign", true},
        // The last matching line decides, exceptions included.
        {{"*.doc", "!Help.doc"}, "Help.doc", false},
        {{"*.doc", "!Help.doc"}, "Other.doc", true},
        {{"!Help.doc", "*.doc"}, "Help.doc", true},
        {{"*", "!x/y"}, "x/y/z.go", false},
        {{"*", "!x/y"}, "x/other", true},
        // Comments start in the first column; blank lines and surrounding space go.
        {{"# a.txt", "", "   "}, "a.txt", false},
        {{" #a"}, "#a", true},
        {{"  a.txt\t"}, "a.txt", true},
        // Patterns are cleaned like paths.
        {{"/d/s.txt"}, "d/s.txt", true},
        {{"./a"}, "a", true},
        {{"a/../b"}, "b", true},
        {{"a//b/."}, "a/b", true},
    };
    for (const IgnoreCase& c : cases) {
        const std::string shown = ::testing::PrintToString(c.patterns) + " on " + c.path;
        EXPECT_EQ(IgnoreRules::from_patterns(c.patterns).ignored(c.path), c.ignored) << shown;
    }
}

TEST(IgnoreRules, ReadsAFileAndAddsExcludesAfterIt) {
    const TempDir dir;
    const auto file = dir.write(".dockerignore", "\xEF\xBB\xBFlogs\r\n# cache\n!logs/keep\n");
    const auto rules = IgnoreRules::read(file);
    ASSERT_TRUE(rules) << rules.error().message();
    EXPECT_TRUE(rules->ignored("logs/a"));
    EXPECT_FALSE(rules->ignored("logs/keep"));
    EXPECT_FALSE(rules->ignored("cache"));

    const IgnoreRules excluded = rules->with({"logs/keep"});
    EXPECT_TRUE(excluded.ignored("logs/keep"));
    EXPECT_FALSE(rules->ignored("logs/keep"));
}

TEST(IgnoreRules, NoFileIgnoresNothingAndAnUnreadableOneIsAnError) {
    const auto none = IgnoreRules::read(std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->ignored("a"));

    const TempDir dir;
    const auto missing = IgnoreRules::read(dir.path() / "absent");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Failed to read build context at '" +
                                             (dir.path() / "absent").string() +
                                             "': No such file or directory (os error 2)");
    const auto directory = IgnoreRules::read(dir.path());
    ASSERT_FALSE(directory);
    EXPECT_TRUE(directory.error().is<BuildError::ContextRead>());
}

TEST(IgnoreRules, LooksBelowAnIgnoredDirectoryOnlyForAnExceptionThatCanReachIt) {
    const IgnoreRules rules = IgnoreRules::from_patterns({"*", "!app/lib/keep.c", "!**/*.md"});
    EXPECT_TRUE(rules.may_include_below("app"));
    EXPECT_TRUE(rules.may_include_below("app/lib"));
    EXPECT_TRUE(rules.may_include_below("node_modules"));
    const IgnoreRules narrow = IgnoreRules::from_patterns({"*", "!app/lib/keep.c"});
    EXPECT_FALSE(narrow.may_include_below("node_modules"));
    EXPECT_FALSE(narrow.may_include_below("app/src"));
}

}  // namespace
}  // namespace kelvo::builder
