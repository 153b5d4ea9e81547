// The conversion of each instruction kind, and how FROM and ARG shape the stages.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "parser_render.hpp"

namespace kelvo::builder::dockerfile {
namespace {

struct Case {
    std::string_view input;     // one instruction, inside a stage
    std::string_view expected;  // its summary text
};

void expect_instructions(std::span<const Case> cases) {
    for (const auto& c : cases) {
        const auto parsed = parse("FROM base\n" + std::string(c.input));
        ASSERT_TRUE(parsed) << c.input << "\n" << parsed.error().message();
        ASSERT_EQ(parsed->stages.size(), 1u) << c.input;
        const auto& instructions = parsed->stages[0].instructions;
        ASSERT_EQ(instructions.size(), 1u) << c.input;
        EXPECT_EQ(summary_text(instructions[0]), c.expected) << c.input;
    }
}

TEST(ParserConversion, StructuredInstructions) {
    const Case cases[] = {
        {"RUN --mount=type=cache,target=/root/.npm \\\n    npm ci",
         R"(Run(RunInstruction { command: Shell("--mount=type=cache,target=/root/.npm     npm ci"), mounts: [], network: None, security: None }))"},
        {"RUN echo hello \\\n# comment\nworld",
         R"(Run(RunInstruction { command: Shell("echo hello world"), mounts: [], network: None, security: None }))"},
        {R"(RUN ["go", "build"])",
         R"(Run(RunInstruction { command: Exec(["go", "build"]), mounts: [], network: None, security: None }))"},
        {R"(ENTRYPOINT ["/bin/sh", "-c", "run"])", R"(Entrypoint(Exec(["/bin/sh", "-c", "run"])))"},
        {"cmd node index.js", R"(Cmd(Shell("node index.js")))"},
        {"LABEL b=2 a=1 b=3", R"(Label({"a": "1", "b": "3"}))"},
        {R"(ENV B="two words" A=1 A=0)",
         R"(Env(EnvInstruction { vars: {"A": "0", "B": "two words"} }))"},
        {"ENV PATH /root/.local/bin:$PATH",
         R"(Env(EnvInstruction { vars: {"PATH": "/root/.local/bin:$PATH"} }))"},
        {"ARG VERSION=1.0", R"(Arg(ArgInstruction { name: "VERSION", default: Some("1.0") }))"},
        {"COPY --from=builder --chown=node:node --chmod=644 --link a.txt b ./",
         R"(Copy(CopyInstruction { sources: ["a.txt", "b"], destination: "./", from: Some("builder"), chown: Some("node:node"), chmod: Some("644"), link: true, exclude: [] }))"},
        {"COPY --from=first --from=second --link=false --exclude=*.md --parents a /",
         R"(Copy(CopyInstruction { sources: ["a"], destination: "/", from: Some("first"), chown: None, chmod: None, link: false, exclude: [] }))"},
        {"COPY --link=true a /",
         R"(Copy(CopyInstruction { sources: ["a"], destination: "/", from: None, chown: None, chmod: None, link: true, exclude: [] }))"},
        {R"(COPY ["my file", "/dest dir/"])",
         R"(Copy(CopyInstruction { sources: ["my file"], destination: "/dest dir/", from: None, chown: None, chmod: None, link: false, exclude: [] }))"},
    };
    expect_instructions(cases);
}

TEST(ParserConversion, GenericInstructions) {
    const Case cases[] = {
        {"ADD a b c",
         R"(Add(AddInstruction { sources: ["a", "b"], destination: "c", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false }))"},
        {"add --chown=1:1\u3000x.tar\u00a0 /opt",
         R"(Add(AddInstruction { sources: ["--chown=1:1", "x.tar"], destination: "/opt", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false }))"},
        {"workdir /app", R"(Workdir("/app"))"},
        {"WORKDIR /my \\\n  dir", R"(Workdir("/my   dir"))"},
        {"USER node:node", R"(User("node:node"))"},
        {"STOPSIGNAL SIGTERM", R"(Stopsignal("SIGTERM"))"},
        {R"(SHELL ["/bin/bash", "-c"])", R"(Shell(["/bin/bash", "-c"]))"},
        {"VOLUME /data  /logs", R"(Volume(["/data", "/logs"]))"},
        {R"(VOLUME ["/data", "/var/log"])", R"(Volume(["/data", "/var/log"]))"},
        {"VOLUME [/data]", R"(Volume(["[/data]"]))"},
        {"EXPOSE 8080/UDP", R"(Expose(ExposeInstruction { port: 8080, protocol: Udp }))"},
        {"EXPOSE 8080/sctp", R"(Expose(ExposeInstruction { port: 8080, protocol: Tcp }))"},
        {"EXPOSE 53/udp/x", R"(Expose(ExposeInstruction { port: 53, protocol: Tcp }))"},
        {"EXPOSE +443", R"(Expose(ExposeInstruction { port: 443, protocol: Tcp }))"},
        {"EXPOSE 0", R"(Expose(ExposeInstruction { port: 0, protocol: Tcp }))"},
        {"EXPOSE 65535 /udp", R"(Expose(ExposeInstruction { port: 65535, protocol: Udp }))"},
        {"HEALTHCHECK NONE", "Healthcheck(None)"},
        {"healthcheck none", "Healthcheck(None)"},
        {"HEALTHCHECK CMD curl -f localhost",
         R"(Healthcheck(Check { command: Shell("curl -f localhost"), interval: None, timeout: None, start_period: None, start_interval: None, retries: None }))"},
        {"HEALTHCHECK --interval=30s CMD true",
         R"(Healthcheck(Check { command: Shell("--interval=30s CMD true"), interval: None, timeout: None, start_period: None, start_interval: None, retries: None }))"},
        {"HEALTHCHECK cmd true",
         R"(Healthcheck(Check { command: Shell("cmd true"), interval: None, timeout: None, start_period: None, start_interval: None, retries: None }))"},
        {"MAINTAINER Jane Doe <jane@example.com>",
         R"(Label({"maintainer": "Jane Doe <jane@example.com>"}))"},
    };
    expect_instructions(cases);
}

struct FileCase {
    std::string_view name;
    std::string_view input;
    std::string_view expected;  // as testing::render gives it
};

TEST(ParserConversion, StagesAndGlobalArguments) {
    const FileCase cases[] = {
        {"only ARG lines: global arguments and no stage", "ARG A=1\nARG B",
         "global Arg(ArgInstruction { name: \"A\", default: Some(\"1\") })\n"
         "global Arg(ArgInstruction { name: \"B\", default: None })\n"},
        {"nothing but ARG counts before the first FROM",
         "LABEL a=b\nRUN x\nENV A=1\nEXPOSE nonsense\nONBUILD RUN x\nARG V\nFROM scratch\nARG V",
         "global Arg(ArgInstruction { name: \"V\", default: None })\n"
         "stage 0 base scratch\n"
         "  Arg(ArgInstruction { name: \"V\", default: None })\n"},
        {"stages count from 0; the alias and the platform as written",
         "FROM --platform=$BUILDPLATFORM --other=x node:20-alpine AS Builder\n"
         "FROM --other=x --platform=linux/arm64 --platform=second builder\n"
         "FROM SCRATCH",
         "stage 0 name=\"Builder\" base image=\"node\" tag=\"20-alpine\" "
         "platform=\"$BUILDPLATFORM\"\n"
         "stage 1 base image=\"builder\" platform=\"linux/arm64\"\n"
         "stage 2 base scratch\n"},
        {"image references stay as written",
         "FROM ${REGISTRY}/app:${TAG}\nFROM localhost:5000/app\nFROM "
         "app:1@sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
         "stage 0 base image=\"${REGISTRY}/app\" tag=\"${TAG}\"\n"
         "stage 1 base image=\"localhost:5000/app\"\n"
         "stage 2 base image=\"app:1\" "
         "digest=\"sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\"\n"},
        {"an empty text", "", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.input);
        ASSERT_TRUE(parsed) << c.name << "\n" << parsed.error().message();
        EXPECT_EQ(testing::render(*parsed), c.expected) << c.name;
        for (std::size_t i = 0; i < parsed->stages.size(); ++i) {
            EXPECT_EQ(parsed->stages[i].index, i) << c.name;
        }
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
