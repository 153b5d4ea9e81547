/*
 * Tests parse_command_line through a helper that prepends the program name and builds a C-style
 * argv. The tests cover every build option, the defaults, how repeatable options consume their
 * values, push credentials, the validate and runtimes subcommands, and usage errors. They also
 * cover help and version, which come back as an EarlyExit in the error slot rather than as a
 * Request.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::tool {
namespace {

// argv points into `arguments`, whose strings live until this function returns, after parsing is
// done.
std::expected<Request, EarlyExit> parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kelvo");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// "node" maps to Node20. Repeated -t/--tag and --build-arg values keep their given order, and a
// bare "HOME" is kept as written for a later environment lookup.
TEST(CommandLine, BuildTakesEveryOptionAndKeepsRepeatsInOrder) {
    const auto request =
        parse({"build",     "-f",       "app/KImagefile", "-t",       "a:1",
               "--tag",     "b:2",      "--build-arg",    "X=1",      "--build-arg",
               "HOME",      "--target", "builder",        "--format", "docker",
               "--runtime", "node",     "--progress",     "json",     "--jobs",
               "3",         "ctx"});
    ASSERT_TRUE(request.has_value());
    const auto& build = std::get<BuildRequest>(*request);
    EXPECT_EQ(build.context, "ctx");
    EXPECT_EQ(build.file, std::filesystem::path("app/KImagefile"));
    EXPECT_EQ(build.tags, (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_EQ(build.build_args, (std::vector<std::string>{"X=1", "HOME"}));
    EXPECT_EQ(build.target, "builder");
    EXPECT_EQ(build.format, "docker");
    EXPECT_EQ(build.runtime, builder::Runtime::Node20);
    EXPECT_EQ(build.progress, ProgressMode::Json);
    EXPECT_EQ(build.jobs, 3u);
}

TEST(CommandLine, BuildDefaultsToTheCurrentDirectoryAndAutoProgress) {
    const auto request = parse({"build"});
    ASSERT_TRUE(request.has_value());
    const auto& build = std::get<BuildRequest>(*request);
    EXPECT_EQ(build.context, ".");
    EXPECT_EQ(build.progress, ProgressMode::Auto);
    EXPECT_FALSE(build.file.has_value());
}

// Each repeatable option takes exactly one following word, so "ctx" is read as the context, not a
// second value.
TEST(CommandLine, RepeatableOptionsTakeOneValueEachSoTheContextFollowsThem) {
    for (const std::string option : {"-t", "--tag", "--build-arg"}) {
        const auto request = parse({"build", option, "value", "ctx"});
        ASSERT_TRUE(request.has_value()) << option;
        EXPECT_EQ(std::get<BuildRequest>(*request).context, "ctx") << option;
    }
}

// With --push, credentials come either from --username together with --password-stdin, or from
// --authfile alone.
TEST(CommandLine, PushTakesCredentialsFromStandardInputOrAnAuthFile) {
    const auto from_stdin =
        parse({"build", "-t", "r/a", "--push", "--username", "me", "--password-stdin"});
    ASSERT_TRUE(from_stdin.has_value());
    const auto& build = std::get<BuildRequest>(*from_stdin);
    EXPECT_TRUE(build.push && build.password_stdin);
    EXPECT_EQ(build.username, "me");

    const auto from_file = parse({"build", "-t", "r/a", "--push", "--authfile", "auth.json"});
    ASSERT_TRUE(from_file.has_value());
    EXPECT_EQ(std::get<BuildRequest>(*from_file).authfile, std::filesystem::path("auth.json"));
}

TEST(CommandLine, ValidateAndRuntimesTakeTheirArguments) {
    const auto validate = parse({"validate", "a/Dockerfile", "b/KImagefile"});
    ASSERT_TRUE(validate.has_value());
    EXPECT_EQ(std::get<ValidateRequest>(*validate).files.size(), 2U);

    const auto runtimes = parse({"runtimes", "PYTHON3.12"});
    ASSERT_TRUE(runtimes.has_value());
    EXPECT_EQ(std::get<RuntimesRequest>(*runtimes).runtime, builder::Runtime::Python312);
}

// Among the cases are credentials without --push, --username or --password-stdin given alone, both
// credential forms at once, --push without a tag, and a second context.
TEST(CommandLine, UsageErrorsExitTwoWithTheProblemOnStandardError) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"build", "--no-such-option"},
        {"build", "--format", "tar"},
        {"build", "--progress", "fancy"},
        {"build", "--runtime", "cobol"},
        {"build", "a", "b"},
        {"validate"},
        {"runtimes", "cobol"},
        {"build", "--push"},
        {"build", "-t", "a", "--push", "--username", "me"},
        {"build", "-t", "a", "--push", "--password-stdin"},
        {"build", "-t", "a", "--push", "--username", "me", "--password-stdin", "--authfile", "f"},
        {"build", "-t", "a", "--authfile", "f"},
    };
    for (const auto& arguments : cases) {
        const auto request = parse(arguments);
        // The last argument labels a failure, and an empty argument list is shown as "(none)".
        const std::string shown = arguments.empty() ? "(none)" : arguments.back();
        ASSERT_FALSE(request.has_value()) << shown;
        EXPECT_EQ(request.error().status, 2) << shown;
        EXPECT_TRUE(request.error().out.empty()) << shown;
        EXPECT_TRUE(request.error().err.starts_with("error: ")) << shown;
    }
}

// Help and version succeed with status 0, print on standard output only, and yield no Request.
TEST(CommandLine, HelpAndVersionGoToStandardOutputAndSucceed) {
    const auto version = parse({"--version"});
    ASSERT_FALSE(version.has_value());
    EXPECT_EQ(version.error().status, 0);
    EXPECT_EQ(version.error().out, "kelvo 0.1.0\n");

    const auto help = parse({"build", "--help"});
    ASSERT_FALSE(help.has_value());
    EXPECT_EQ(help.error().status, 0);
    EXPECT_NE(help.error().out.find("--build-arg"), std::string::npos);
    EXPECT_TRUE(help.error().err.empty());
}

}  // namespace
}  // namespace kelvo::tool
