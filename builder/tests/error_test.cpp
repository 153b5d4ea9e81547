/*
 * Checks the exact text that BuildError and IoError produce. Each BuildError variant, built with
 * designated initializers, is compared with its full message. Long text must stay whole, invalid
 * UTF-8 must become U+FFFD, fmt must format a BuildError as its message, and get_if and is must
 * expose the active variant. The IoError tests cover the 'os error N' suffix for errno and
 * generic-category codes, and its absence for described errors and other categories.
 */
#include "kelvo/builder/error.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

namespace kelvo::builder {
namespace {

// One variant paired with the exact message it must render.
struct MessageCase {
    BuildError error;
    std::string message;
};

// A ContextRead built with with_message shows only that message, while one built from an errno
// adds '(os error N)'. BuildahExecution without stderr still ends in ': '. ContextTooLarge prints
// 2^64−1 unchanged. CircularDependency quotes stage names with backslash escapes, and an empty
// list gives [].
TEST(BuildErrorTest, EveryVariantRendersItsMessage) {
    const std::vector<MessageCase> cases = {
        {BuildError::DockerfileParse{.line = 1, .message = "unable to parse Dockerfile"},
         "Dockerfile parse error at line 1: unable to parse Dockerfile"},
        {BuildError::ContextRead{
             .path = "/work/ctx",
             .source = IoError::with_message("Build context directory not found",
                                             std::errc::no_such_file_or_directory)},
         "Failed to read build context at '/work/ctx': Build context directory not found"},
        {BuildError::ContextRead{.path = "Dockerfile", .source = IoError::from_errno(EACCES)},
         "Failed to read build context at 'Dockerfile': Permission denied (os error 13)"},
        {BuildError::PathEscape{.path = "../etc/passwd"},
         "Path escape attempt: '../etc/passwd' escapes build context"},
        {BuildError::FileIgnored{.path = "secret.env"},
         "File 'secret.env' is ignored by .dockerignore"},
        {BuildError::StageNotFound{.name = "builder"}, "Stage 'builder' not found in Dockerfile"},
        {BuildError::RunFailed{.command = "make", .exit_code = -1},
         "RUN command failed with exit code -1: make"},
        {BuildError::LayerCreate{.message = "disk full"}, "Failed to create layer: disk full"},
        {BuildError::CacheError{.message = "locked"}, "Cache error: locked"},
        {BuildError::RegistryError{.message = "denied"}, "Registry error: denied"},
        {BuildError::Io{IoError::from_errno(ENOENT)},
         "IO error: No such file or directory (os error 2)"},
        {BuildError::VariableExpansion{.message = "unset HOME"},
         "Variable expansion failed: unset HOME"},
        {BuildError::InvalidInstruction{.instruction = "build", .reason = "No stages to build"},
         "Invalid instruction 'build': No stages to build"},
        {BuildError::BuildahExecution{
             .command = "buildah from alpine", .exit_code = 125, .stderr_text = "error"},
         "Buildah execution failed: buildah from alpine (exit code 125): error"},
        {BuildError::BuildahExecution{.command = "buildah rm c", .exit_code = 1},
         "Buildah execution failed: buildah rm c (exit code 1): "},
        {BuildError::ContextTooLarge{.size = 18446744073709551615u, .max = 1024},
         "Build context too large: 18446744073709551615 bytes (max: 1024 bytes)"},
        {BuildError::BaseImageNotFound{.image = "alpine:3"}, "Base image not found: alpine:3"},
        {BuildError::CircularDependency{.stages = {"a", "b"}},
         "Circular dependency detected in multi-stage build: [\"a\", \"b\"]"},
        {BuildError::CircularDependency{.stages = {"q\"u\\o"}},
         "Circular dependency detected in multi-stage build: [\"q\\\"u\\\\o\"]"},
        {BuildError::CircularDependency{}, "Circular dependency detected in multi-stage build: []"},
        {BuildError::BuildahNotFound{.message = "Buildah not found. Install with: sudo dnf "
                                                "install buildah"},
         "Buildah not found: Buildah not found. Install with: sudo dnf install buildah"},
        {BuildError::KImagefileParse{.message = "bad yaml"}, "KImagefile parse error: bad yaml"},
        {BuildError::KImagefileValidation{.message = "unknown runtime 'cobol' in KImagefile"},
         "KImagefile validation error: unknown runtime 'cobol' in KImagefile"},
        {BuildError::Pipeline{.message = "stopped"}, "Pipeline error: stopped"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
    }
}

// All 100,000 stderr bytes must appear at the end of the message.
TEST(BuildErrorTest, LongTextsAreNeverTruncated) {
    const std::string long_stderr(100'000, 'x');
    const BuildError error =
        BuildError::BuildahExecution{.command = "c", .exit_code = 2, .stderr_text = long_stderr};
    EXPECT_TRUE(error.message().ends_with("(exit code 2): " + long_stderr));
}

// Each invalid byte becomes one U+FFFD: the lone 0xFF, and the trailing 0xC3 lead byte that has no
// continuation byte after it.
TEST(BuildErrorTest, PathsWithInvalidUtf8ShowReplacementCharacters) {
    const BuildError error = BuildError::PathEscape{.path = std::string("a\xff/b\xc3")};
    EXPECT_EQ(error.message(), "Path escape attempt: 'a\uFFFD/b\uFFFD' escapes build context");
}

// Result<int> carries a BuildError as its error. Formatting through fmt gives the same text as
// message(), get_if points at the matching alternative, and is<> is false for any other.
TEST(BuildErrorTest, FormatsThroughFmtAndExposesItsVariant) {
    const Result<int> result = std::unexpected(BuildError::StageNotFound{.name = "x"});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(fmt::format("Build failed: {}", result.error()),
              "Build failed: Stage 'x' not found in Dockerfile");
    ASSERT_NE(result.error().get_if<BuildError::StageNotFound>(), nullptr);
    EXPECT_EQ(result.error().get_if<BuildError::StageNotFound>()->name, "x");
    EXPECT_FALSE(result.error().is<BuildError::Io>());
}

// from_errno keeps the number for os_error() and maps it to a std::errc.
TEST(IoErrorTest, OperatingSystemErrorsCarryTheirNumber) {
    const IoError error = IoError::from_errno(ENOENT);
    EXPECT_EQ(error.message(), "No such file or directory (os error 2)");
    EXPECT_EQ(error.os_error(), ENOENT);
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    // Codes of the standard library's generic category are errno values too.
    EXPECT_EQ(
        IoError::from_error_code(std::make_error_code(std::errc::permission_denied)).message(),
        "Permission denied (os error 13)");
}

// with_message keeps the errc but has no OS number, so no suffix appears. A future_errc code takes
// its text from its own category and reports no OS number.
TEST(IoErrorTest, ErrorsWithAMessageShowOnlyTheMessage) {
    const IoError described = IoError::with_message("Build context directory not found",
                                                    std::errc::no_such_file_or_directory);
    EXPECT_EQ(described.message(), "Build context directory not found");
    EXPECT_EQ(described.os_error(), std::nullopt);
    EXPECT_EQ(described.code(), std::errc::no_such_file_or_directory);

    // An error of another library's category is not an OS error, whatever its number.
    const IoError foreign = IoError::from_error_code(make_error_code(std::future_errc::no_state));
    EXPECT_EQ(foreign.message(), make_error_code(std::future_errc::no_state).message());
    EXPECT_EQ(foreign.os_error(), std::nullopt);
}

}  // namespace
}  // namespace kelvo::builder
