// Whole Dockerfiles against their expected result: each folder under golden/ holds a
// Dockerfile and `expected`, the parse as testing::render gives it, or "error: " and the
// message. (`commands`, the buildah commands of each instruction, is checked with translation.)

#include <gtest/gtest.h>

#include <string>

#include "../golden_files.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "parser_render.hpp"

namespace kelvo::builder::dockerfile {
namespace {

TEST(ParserGolden, EveryCaseGivesItsExpectedResult) {
    const auto folders = golden::cases("dockerfile/golden");
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const auto parsed = parse(golden::read_file(folder / "Dockerfile"));
        golden::expect_file(folder / "expected", parsed
                                                     ? testing::render(*parsed)
                                                     : "error: " + parsed.error().message() + "\n");
    }
    EXPECT_GE(folders.size(), 4u);
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
