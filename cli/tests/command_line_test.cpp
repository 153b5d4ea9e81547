/*
 * Checks the two stages of command-line handling: parsing argv into a Cli value or an EarlyExit,
 * and then checking that the chosen context is a directory. Parsing never looks at the disk, so
 * paths that do not exist or are empty still parse; check_context is where they are refused. An
 * EarlyExit carries a status, the text for standard output and the text for standard error. Help
 * and version end with status 0, and usage errors end with status 2.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "temp_tree.hpp"

namespace kelvo::cli {
namespace {

// Puts the program name in front as argv[0], so each case lists only the user's words. The args
// vector outlives the call, so the pointers handed over as argv stay valid.
std::expected<Cli, EarlyExit> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kelvo-cli");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

// The exact help text, compared byte for byte against the stdout text of the EarlyExit.
const std::string help =
    "Interactive TUI for Kelvo container image building\n"
    "\n"
    "Usage: kelvo-cli [CONTEXT]\n"
    "\n"
    "Arguments:\n"
    "  [CONTEXT]  Build context directory (optional; can also be selected interactively)\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n";

// A usage error's stderr text: the problem, a blank line, the usage line and the hint. It goes
// with status 2 and empty stdout.
std::string usage_error(const std::string& problem) {
    return "error: " + problem +
           "\n\nUsage: kelvo-cli [CONTEXT]\n\nFor more information, try '--help'.\n";
}

TEST(CommandLine, Context) {
    struct Case {
        std::vector<const char*> args;
        std::optional<std::filesystem::path> context;
    };
    // After "--", "-dash" is taken as the context rather than as an option. The empty string
    // parses too; it is refused only later, by check_context.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"examples/hello"}, "examples/hello"},
        {{"does/not/exist"}, "does/not/exist"},
        {{"--", "-dash"}, "-dash"},
        {{""}, ""},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_TRUE(parsed) << parsed.error().err;
        EXPECT_EQ(parsed->context, c.context);
    }
}

TEST(CommandLine, EndsEarly) {
    struct Case {
        std::vector<const char*> args;
        EarlyExit expected;
    };
    const EarlyExit show_help{0, help, ""};
    const EarlyExit show_version{0, "kelvo-cli 0.1.0\n", ""};
    // Help wins even after a positional argument, as "dir --help" shows. Only one positional is
    // allowed, whether or not it follows "--". An unknown option such as "-x" is reported before
    // the "dir" that comes after it.
    const Case cases[] = {
        {{"-h"}, show_help},
        {{"--help"}, show_help},
        {{"dir", "--help"}, show_help},
        {{"-V"}, show_version},
        {{"--version"}, show_version},
        {{"a", "b"}, {2, "", usage_error("unexpected argument 'b' found")}},
        {{"--bogus"}, {2, "", usage_error("unexpected argument '--bogus' found")}},
        {{"-x", "dir"}, {2, "", usage_error("unexpected argument '-x' found")}},
        {{"--", "a", "b"}, {2, "", usage_error("unexpected argument 'b' found")}},
    };
    for (const auto& c : cases) {
        // An empty argument list has no first word, so its trace label is empty.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.expected);
    }
}

// A context that is not a directory would only show an empty picker; it is refused up front.
TEST(CommandLine, TheContextMustBeADirectory) {
    testing::TempTree tree;
    const auto dir = tree.dir("dir");
    const auto file = tree.file("file");
    // A link to a directory is accepted. A dangling link is reported the same way as a path that
    // does not exist.
    std::filesystem::create_symlink(dir, tree.root() / "to-dir");
    std::filesystem::create_symlink("missing", tree.root() / "dangling");
    const auto refused = [](const std::filesystem::path& path, const std::string& problem) {
        return std::optional(
            EarlyExit{2, "",
                      usage_error("invalid value '" + platform::path_to_display(path) +
                                  "' for '[CONTEXT]': " + problem)});
    };
    const struct {
        std::optional<std::filesystem::path> context;
        std::optional<EarlyExit> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {dir, std::nullopt},
        {tree.root() / "to-dir", std::nullopt},
        {tree.root() / "no-such", refused(tree.root() / "no-such", "no such directory")},
        {tree.root() / "dangling", refused(tree.root() / "dangling", "no such directory")},
        {file, refused(file, "not a directory")},
        {file / "below", refused(file / "below", "no such directory")},
        {"", refused("", "no such directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context ? c.context->string() : "(none)");
        const auto checked = check_context(Cli{c.context});
        // An accepted context is compared as empty text with status 0, so one pair of checks
        // covers both outcomes.
        EXPECT_EQ(checked ? "" : checked.error().err, c.expected ? c.expected->err : "");
        EXPECT_EQ(checked ? 0 : checked.error().status, c.expected ? 2 : 0);
    }
}

}  // namespace
}  // namespace kelvo::cli
