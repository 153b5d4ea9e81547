/*
 * Checks the runtime table and its lookups. list_runtimes must give every runtime in the order of
 * the Runtime enum, and runtime_info must hand back those same rows. Each shipped Dockerfile text
 * must keep its exact length, end in a newline and carry no trailing blanks. find_runtime must
 * match names and aliases in any letter case, and reject padded, partial, empty, oversized or
 * malformed names.
 */
#include "kelvo/builder/templates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder {
namespace {

TEST(TemplatesTest, ListsEveryRuntimeInOrder) {
    const std::vector<std::string> names = {"node20", "node22", "python312", "python313",
                                            "rust",   "go",     "deno",      "bun"};
    const auto rows = list_runtimes();
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[i]);
        // A runtime's enum value equals its row index, so the enum can index the table directly.
        EXPECT_EQ(static_cast<std::size_t>(rows[i].runtime), i);
        // Comparing addresses checks that runtime_info returns the very row held in the list, not
        // an equal copy.
        EXPECT_EQ(&runtime_info(rows[i].runtime), &rows[i]);
    }
    const RuntimeInfo& python = runtime_info(Runtime::Python313);
    EXPECT_EQ(python.description, "Python 3.13 - Slim Debian-based with pip");
    // detect_files is turned into a vector so that both order and contents are compared.
    EXPECT_EQ(std::vector<std::string_view>(python.detect_files.begin(), python.detect_files.end()),
              (std::vector<std::string_view>{"requirements.txt", "pyproject.toml", "setup.py"}));
    const RuntimeInfo& deno = runtime_info(Runtime::Deno);
    EXPECT_EQ(std::vector<std::string_view>(deno.detect_files.begin(), deno.detect_files.end()),
              (std::vector<std::string_view>{"deno.json", "deno.jsonc"}));
}

TEST(TemplatesTest, DockerfileTextsAreExactlyAsShipped) {
    // Exact sizes pin each template, so any change to a shipped text fails here; only a few anchor
    // lines are checked by content below.
    const std::vector<std::pair<Runtime, std::size_t>> lengths = {
        {Runtime::Node20, 697},    {Runtime::Node22, 697}, {Runtime::Python312, 814},
        {Runtime::Python313, 814}, {Runtime::Rust, 828},   {Runtime::Go, 824},
        {Runtime::Deno, 535},      {Runtime::Bun, 531},
    };
    for (const auto& [runtime, length] : lengths) {
        const std::string_view text = runtime_dockerfile(runtime);
        SCOPED_TRACE(runtime_info(runtime).name);
        EXPECT_EQ(text.size(), length);
        EXPECT_TRUE(text.ends_with("\n"));
        // Finding " \n" anywhere catches a blank at the end of any line, not just the last.
        EXPECT_EQ(text.find(" \n"), std::string_view::npos);  // no trailing blanks
    }
    EXPECT_TRUE(
        runtime_dockerfile(Runtime::Node22).starts_with("# Multi-stage build for Node.js 22\n"));
    EXPECT_NE(runtime_dockerfile(Runtime::Node22).find("FROM node:22-alpine AS builder\n"),
              std::string_view::npos);
    EXPECT_TRUE(runtime_dockerfile(Runtime::Deno)
                    .ends_with("CMD [\"run\", \"--allow-net\", \"--allow-read\", \"--allow-env\", "
                               "\"main.ts\"]\n"));
}

TEST(TemplatesTest, FindsRuntimesByNameOrAliasInAnyCase) {
    // A bare "node" or "python" resolves to the older version, Node20 or Python312; "python3",
    // "py" and "js" are not aliases. Blanks are not trimmed, so a space before, after or inside a
    // name fails.
    const std::vector<std::pair<std::string, std::optional<Runtime>>> cases = {
        {"node", Runtime::Node20},
        {"Node", Runtime::Node20},
        {"NODE-20", Runtime::Node20},
        {"nodejs20", Runtime::Node20},
        {"node-22", Runtime::Node22},
        {"NodeJS22", Runtime::Node22},
        {"python3.13", Runtime::Python313},
        {"PYTHON", Runtime::Python312},
        {"Python-312", Runtime::Python312},
        {"rs", Runtime::Rust},
        {"golang", Runtime::Go},
        {"Golang", Runtime::Go},
        {"DENO", Runtime::Deno},
        {"bun", Runtime::Bun},
        {"DEN\u00D8", std::nullopt},  // Ø lower-cases to ø, not to o
        {"node 20", std::nullopt},
        {" node20", std::nullopt},
        {"node20 ", std::nullopt},
        {"python3", std::nullopt},
        {"py", std::nullopt},
        {"js", std::nullopt},
        {"", std::nullopt},
        {std::string(100'000, 'N'), std::nullopt},
        {"node\xff", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        // Only the first 20 characters go into the trace, so the 100,000-character case cannot
        // flood the failure output.
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_EQ(find_runtime(name), expected);
    }
}

}  // namespace
}  // namespace kelvo::builder
