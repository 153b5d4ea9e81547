// Unknown instructions, and ONBUILDs that trigger one, are skipped with a warning in the log,
// not refused.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "kelvo/platform/log_sink.hpp"

namespace kelvo::builder::dockerfile {
namespace {

namespace log = platform::log;

// A path that cannot be opened gives an empty vector, since the first getline already fails.
// getline drops each newline.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ParserWarnings, UnknownWordsAreLoggedAndSkipped) {
    std::string dir_name =
        (std::filesystem::temp_directory_path() / "kelvo-parser-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of the buffer in place, so dir_name must be a writable
    // string that ends in those six characters.
    const std::filesystem::path dir = ::mkdtemp(dir_name.data());
    const auto log_path = dir / "parser.log";
    // Declared outside the block so the result outlives the sink's guard.
    Result<Dockerfile> parsed = Dockerfile{};
    {
        auto filter = log::Filter::parse("kelvo_builder::dockerfile::parser=warn");
        ASSERT_TRUE(filter);
        auto guard = log::install_file_sink(log_path, *filter);
        ASSERT_TRUE(guard) << guard.error();
        // Four lines: FROM, an ONBUILD whose trigger word is unknown, a bare unknown word with a
        // flag, and RUN. Only the RUN is kept, and each of the two unknown words gives one warning
        // line.
        parsed = parse("FROM a\nONBUILD frobnicate x\nfrobnicate --hard x\nRUN y");
    }
    const auto lines = lines_of(log_path);
    // The directory is removed before any assertion, so a failing ASSERT cannot leave it behind.
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(parsed) << parsed.error().message();
    ASSERT_EQ(parsed->stages.at(0).instructions.size(), 1u);
    EXPECT_EQ(
        summary_text(parsed->stages[0].instructions[0]),
        R"(Run(RunInstruction { command: Shell("y"), mounts: [], network: None, security: None }))");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        // Both warnings name the word in upper case. Only the end of each line is matched, since
        // the line's beginning is not fixed by the test.
        EXPECT_TRUE(line.ends_with(
            " WARN kelvo_builder::dockerfile::parser: Unknown Dockerfile instruction: FROBNICATE"))
            << line;
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
