/*
 * Tests install_file_sink and the logging calls it serves. While the returned guard is held,
 * records that pass the filter are appended to the file with the fields of each open span.
 * Releasing or destroying the guard stops logging. Only one sink may be installed at a time, and a
 * refused file leaves logging off.
 */
#include <gtest/gtest.h>

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/log_sink.hpp>
#include <kelvo/test_support/temp_dir.hpp>
#include <regex>
#include <sstream>
#include <vector>

namespace kelvo::platform::log {
namespace {

using kelvo::test_support::read_text;
using kelvo::test_support::TempDir;

// The file's lines without their time stamps, which are checked once for their shape.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    // The stamp is 27 characters and a space follows, so substr(28) starts inside the five-column
    // level, which is why expected lines begin with " INFO".
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )");
    std::vector<std::string> lines;
    std::istringstream in(read_text(path));
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        lines.push_back(line.substr(28));
    }
    return lines;
}

Filter filter(const char* text) {
    // Dereferences without a check, so it is only for filter texts known to parse.
    return *Filter::parse(text);
}

class FileSink : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path log = dir.path() / "kelvo-cli.log";
};

TEST_F(FileSink, WritesFilteredRecordsWithOpenSpansUntilReleased) {
    {
        auto guard = install_file_sink(log, filter("info,noisy=off"));
        ASSERT_TRUE(guard) << guard.error();
        EXPECT_TRUE(enabled(Level::Info, "kelvo_cli"));
        EXPECT_FALSE(enabled(Level::Debug, "kelvo_cli"));
        // noisy=off covers noisy::inner even at Error.
        EXPECT_FALSE(enabled(Level::Error, "noisy::inner"));

        info("kelvo_cli", "started {}", 1);
        debug("kelvo_cli", "not written");
        error("noisy", "not written");
        {
            Span outer(Level::Info, "kelvo_builder", "build", {{"context", "/src"}});
            // A span that its level filters out adds nothing to the prefix of the record inside
            // it.
            Span rejected(Level::Debug, "kelvo_builder", "hidden");
            const Field fields[] = {{"code", "2"}};
            record(Level::Warn, "kelvo_builder::buildah", "failed", fields);
        }
        warn("kelvo_cli", "after the span");
        // After release, enabled reports false and records are dropped even though the guard still
        // exists.
        guard->release();
        info("kelvo_cli", "after release");
        EXPECT_FALSE(enabled(Level::Error, "kelvo_cli"));
    }
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{
                                 " INFO kelvo_cli: started 1",
                                 " WARN build{context=/src}: kelvo_builder::buildah: failed code=2",
                                 " WARN kelvo_cli: after the span",
                             }));
}

TEST_F(FileSink, AppendsAcrossInstallsAndAllowsOnlyOneAtATime) {
    {
        auto guard = install_file_sink(log, Filter(LevelFilter::Info));
        ASSERT_TRUE(guard) << guard.error();
        auto second = install_file_sink(dir.path() / "second.log", Filter(LevelFilter::Info));
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), "a log sink is already installed");
        // The refused second install must not even create its file.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "second.log"));
        info("t", "first run");
    }
    {
        // A fresh install appends after the first run's line instead of truncating.
        auto guard = install_file_sink(log, Filter(LevelFilter::Info));
        ASSERT_TRUE(guard) << guard.error();
        info("t", "second run");
    }
    EXPECT_EQ(lines_of(log),
              (std::vector<std::string>{" INFO t: first run", " INFO t: second run"}));
}

TEST_F(FileSink, RefusedFileIsAnErrorAndLoggingStaysOff) {
    std::filesystem::create_symlink(dir.path() / "elsewhere", log);
    auto guard = install_file_sink(log, Filter(LevelFilter::Trace));
    ASSERT_FALSE(guard);
    EXPECT_NE(guard.error().find("symbolic link"), std::string::npos) << guard.error();
    // After the failure nothing is enabled, not even Error.
    EXPECT_FALSE(enabled(Level::Error, "t"));
}

}  // namespace
}  // namespace kelvo::platform::log
