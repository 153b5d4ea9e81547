// Whole Dockerfiles against their expected result: each folder under golden/ holds a
// Dockerfile and `expected`, the parse as testing::render gives it, or "error: " and the
// message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "parser_render.hpp"

namespace kelvo::builder::dockerfile {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ParserGolden, EveryCaseGivesItsExpectedResult) {
    const std::filesystem::path root =
        std::filesystem::path(KELVO_SOURCE_DIR) / "builder/tests/dockerfile/golden";
    std::size_t cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const auto name = entry.path().filename().string();
        const auto parsed = parse(read_file(entry.path() / "Dockerfile"));
        const auto actual =
            parsed ? testing::render(*parsed) : "error: " + parsed.error().message() + "\n";
        EXPECT_EQ(actual, read_file(entry.path() / "expected")) << name;
        ++cases;
    }
    EXPECT_GE(cases, 4u);
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
