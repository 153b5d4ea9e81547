#include "logging_setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;

// Each user logs to a file of their own: a shared one would belong to whoever made it first.
TEST(LogFilePath, UnderTheUsersStateDirectory) {
    const struct {
        const char* state_home;
        std::optional<fs::path> home;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/state", "/home/u", "/state/kelvo/kelvo-cli.log"},
        {nullptr, "/home/u", "/home/u/.local/state/kelvo/kelvo-cli.log"},
        {"", "/home/u", "/home/u/.local/state/kelvo/kelvo-cli.log"},
        // A relative XDG_STATE_HOME is ignored, as the XDG rules ask.
        {"state", "/home/u", "/home/u/.local/state/kelvo/kelvo-cli.log"},
        {"/state", std::nullopt, "/state/kelvo/kelvo-cli.log"},
        {nullptr, std::nullopt, std::nullopt},
        {nullptr, fs::path(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state_home ? c.state_home : "(unset)");
        EXPECT_EQ(log_file_path(c.state_home, c.home), c.expected);
    }
}

TEST(StartLogging, WithoutAPlaceForTheLogSaysWhy) {
    EXPECT_EQ(start_logging(nullptr, std::nullopt).value(), std::nullopt);
    const auto started = start_logging("debug", std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "no place for the log: neither XDG_STATE_HOME nor HOME is set");
}

}  // namespace
}  // namespace kelvo::cli
