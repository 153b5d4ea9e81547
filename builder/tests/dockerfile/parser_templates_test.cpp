// Every runtime template's Dockerfile parses like a user's.

#include <gtest/gtest.h>

#include <string>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/templates.hpp"
#include "parser_render.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// One row per runtime template: how many ARGs the parse puts before the first FROM, how many
// stages it finds, and the base of stage 0 as render_base prints it. Node20 is the only row with a
// global argument, its NODE_ENV.
struct Expected {
    Runtime runtime;
    std::size_t global_args;
    std::size_t stages;
    // Compared as exact text, so any change to the first image's name, tag or digest fails the
    // row.
    std::string_view first_base;  // as testing::render_base gives it
};

TEST(ParserTemplates, EveryTemplateParses) {
    const Expected table[] = {
        {Runtime::Node20, 1, 2, R"(image="node" tag="20-alpine")"},
        {Runtime::Node22, 1, 2, R"(image="node" tag="22-alpine")"},
        {Runtime::Python312, 0, 2, R"(image="python" tag="3.12-slim")"},
        {Runtime::Python313, 0, 2, R"(image="python" tag="3.13-slim")"},
        {Runtime::Rust, 0, 2, R"(image="rust" tag="alpine")"},
        {Runtime::Go, 0, 2, R"(image="golang" tag="alpine")"},
        {Runtime::Deno, 0, 1, R"(image="denoland/deno" tag="latest")"},
        {Runtime::Bun, 0, 2, R"(image="oven/bun" tag="latest")"},
    };
    // The table must hold one row per runtime that list_runtimes reports. Adding a runtime without
    // a row fails here, before any template is parsed.
    ASSERT_EQ(std::size(table), list_runtimes().size());
    for (const auto& row : table) {
        const auto name = runtime_info(row.runtime).name;
        const auto parsed = parse(runtime_dockerfile(row.runtime));
        // Stops the test at the first template that does not parse, because the checks below
        // dereference parsed.
        ASSERT_TRUE(parsed) << name << ": " << parsed.error().message();
        EXPECT_EQ(parsed->global_args.size(), row.global_args) << name;
        // Asserted rather than expected because every row asks for at least one stage, and
        // equality is what makes stages[0] below a valid index.
        ASSERT_EQ(parsed->stages.size(), row.stages) << name;
        EXPECT_EQ(testing::render_base(parsed->stages[0].base_image), row.first_base) << name;
    }
}

TEST(ParserTemplates, Node20InFull) {
    const auto parsed = parse(runtime_dockerfile(Runtime::Node20));
    ASSERT_TRUE(parsed) << parsed.error().message();
    // The parser keeps names and variables as written. Stage 1 refers to stage 0 by the name
    // builder in COPY's from. Stage 1 re-declares NODE_ENV with no default, and ENV keeps
    // "${NODE_ENV}" unexpanded.
    EXPECT_EQ(testing::render(*parsed),
              "global Arg(ArgInstruction { name: \"NODE_ENV\", default: Some(\"production\") })\n"
              "stage 0 name=\"builder\" base image=\"node\" tag=\"20-alpine\"\n"
              "  Workdir(\"/app\")\n"
              "  Copy(CopyInstruction { sources: [\"package*.json\"], destination: \"./\", "
              "from: None, chown: None, chmod: None, link: false, exclude: [] })\n"
              "  Run(RunInstruction { command: Shell(\"npm ci --only=production\"), mounts: "
              "[Cache { target: \"/root/.npm\", id: None, sharing: Locked, readonly: false }], "
              "network: None, security: None })\n"
              "stage 1 base image=\"node\" tag=\"20-alpine\"\n"
              "  Workdir(\"/app\")\n"
              "  Copy(CopyInstruction { sources: [\"/app/node_modules\"], destination: "
              "\"./node_modules\", from: Some(\"builder\"), chown: None, chmod: None, link: "
              "false, exclude: [] })\n"
              "  Copy(CopyInstruction { sources: [\".\"], destination: \".\", from: None, chown: "
              "None, chmod: None, link: false, exclude: [] })\n"
              "  Arg(ArgInstruction { name: \"NODE_ENV\", default: None })\n"
              "  Env(EnvInstruction { vars: {\"NODE_ENV\": \"${NODE_ENV}\"} })\n"
              "  User(\"node\")\n"
              "  Cmd(Exec([\"node\", \"index.js\"]))\n");
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
