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

// One instruction, written as it would follow a FROM line, and the summary text its converted
// instruction must render to.
struct Case {
    std::string_view input;     // one instruction, inside a stage
    std::string_view expected;  // its summary text
};

// Puts "FROM base" before each input so that it lands in stage 0. It then requires exactly one
// stage holding exactly one instruction before comparing summaries. An ASSERT failure returns from
// this helper, skipping the remaining cases, so the indexing below never goes out of range.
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

// A continuation drops the backslash and newline, and drops a comment line inside it, so the input
// gives "echo hello world". LABEL and ENV keep the last value of a repeated key and print their
// keys sorted. ENV also takes the "name value" form. A cache mount defaults to Locked sharing and
// writable.
TEST(ParserConversion, StructuredInstructions) {
    // For COPY, a repeated --from keeps the first value while --exclude gathers every value.
    // --link alone or =true means true, and =false means false. The JSON form keeps spaces inside
    // paths.
    const Case cases[] = {
        {"RUN --mount=type=cache,target=/root/.npm \\\n    npm ci",
         R"(Run(RunInstruction { command: Shell("npm ci"), mounts: [Cache { target: "/root/.npm", id: None, sharing: Locked, readonly: false }], network: None, security: None }))"},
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
        {"COPY --from=first --from=second --link=false --exclude=*.md --exclude=tmp a /",
         R"(Copy(CopyInstruction { sources: ["a"], destination: "/", from: Some("first"), chown: None, chmod: None, link: false, exclude: ["*.md", "tmp"] }))"},
        {"COPY --link=true a /",
         R"(Copy(CopyInstruction { sources: ["a"], destination: "/", from: None, chown: None, chmod: None, link: true, exclude: [] }))"},
        {R"(COPY ["my file", "/dest dir/"])",
         R"(Copy(CopyInstruction { sources: ["my file"], destination: "/dest dir/", from: None, chown: None, chmod: None, link: false, exclude: [] }))"},
    };
    expect_instructions(cases);
}

// Instruction keywords match in any letter case. For ADD, the last word is the destination and the
// rest are sources; --link=0 reads as false, and variables stay unexpanded. A continuation inside
// WORKDIR keeps the spaces on both sides, so "/my \\\n  dir" becomes "/my   dir". An escape
// directive changes the escape character without disturbing a JSON SHELL.
TEST(ParserConversion, GenericInstructions) {
    // VOLUME in shell form splits on white space, and bracketed text that is not JSON becomes one
    // path. EXPOSE keeps each entry as raw text with its protocol's letter case intact. Entries
    // holding a variable pass unchecked, while literal ones such as "+8443" and "0" are ones
    // parse_exposed_port accepts.
    const Case cases[] = {
        {"ADD a b c",
         R"(Add(AddInstruction { sources: ["a", "b"], destination: "c", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false }))"},
        {"add --chown=1:1 --chmod=640 --link --checksum=sha256:24 --keep-git-dir=true x.git /o",
         R"(Add(AddInstruction { sources: ["x.git"], destination: "/o", chown: Some("1:1"), chmod: Some("640"), link: true, checksum: Some("sha256:24"), keep_git_dir: true }))"},
        {R"(ADD --link=0 ["a b", "${DEST}"])",
         R"(Add(AddInstruction { sources: ["a b"], destination: "${DEST}", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false }))"},
        {"workdir /app", R"(Workdir("/app"))"},
        {"WORKDIR /my \\\n  dir", R"(Workdir("/my   dir"))"},
        {"USER node:node", R"(User("node:node"))"},
        {"STOPSIGNAL SIGTERM", R"(Stopsignal("SIGTERM"))"},
        {R"(SHELL ["/bin/bash", "-c"])", R"(Shell(["/bin/bash", "-c"]))"},
        // Held down: the shell and its options stay two strings all the way to the model.
        {"SHELL [\"/bin/sh\", \\\n  \"-ec\"]", R"(Shell(["/bin/sh", "-ec"]))"},
        {"# escape=`\nSHELL [\"powershell\", \"-command\"]",
         R"(Shell(["powershell", "-command"]))"},
        {"VOLUME /data  /logs", R"(Volume(["/data", "/logs"]))"},
        {R"(VOLUME ["/data", "/var/log"])", R"(Volume(["/data", "/var/log"]))"},
        {"VOLUME [/data]", R"(Volume(["[/data]"]))"},
        {"EXPOSE 8080/UDP", R"(Expose(["8080/UDP"]))"},
        {"EXPOSE 80  443/tcp \\\n ${PORT}/udp $ADMIN +8443 0 65535/Udp",
         R"(Expose(["80", "443/tcp", "${PORT}/udp", "$ADMIN", "+8443", "0", "65535/Udp"]))"},
        {"MAINTAINER Jane Doe <jane@example.com>", R"(Maintainer("Jane Doe <jane@example.com>"))"},
    };
    expect_instructions(cases);
}

// A repeated --network keeps the last value: none then host gives Host.
TEST(ParserConversion, RunFlags) {
    // Mount keys and boolean values match in any letter case (TYPE, Target, ro=False). A mount
    // with no type is a bind. src, dst and destination are taken alongside source and target.
    // Optional fields print only when set. A tmpfs size is read in bytes, with M and gb as binary
    // units: 64M is 64 × 1048576 = 67108864. A secret with only an id gets an empty target, and
    // ssh defaults to no id and not required.
    const Case cases[] = {
        {"RUN --network=none --security=insecure --network=host true",
         R"(Run(RunInstruction { command: Shell("true"), mounts: [], network: Some(Host), security: Some(Insecure) }))"},
        // A bind mount is read-only unless rw is asked for; the last of ro and rw counts.
        {"RUN --mount=target=/a --mount=type=bind,src=x,dst=/b,from=build,rw "
         "--mount=type=bind,destination=/c,readwrite=true,ro --mount=type=bind,target=/d,ro=false "
         "[\"ls\"]",
         R"(Run(RunInstruction { command: Exec(["ls"]), mounts: [Bind { target: "/a", source: None, from: None, readonly: true }, Bind { target: "/b", source: Some("x"), from: Some("build"), readonly: false }, Bind { target: "/c", source: None, from: None, readonly: true }, Bind { target: "/d", source: None, from: None, readonly: false }], network: None, security: None }))"},
        {"RUN --mount=TYPE=cache,Target=/c,id=go,sharing=shared,readonly,from=b,source=s,mode=0750,"
         "uid=1000,gid=1000 --mount=type=cache,target=/p,sharing=private,ro=False make",
         R"(Run(RunInstruction { command: Shell("make"), mounts: [Cache { target: "/c", id: Some("go"), sharing: Shared, readonly: true, from: Some("b"), source: Some("s"), mode: Some(0750), uid: Some(1000), gid: Some(1000) }, Cache { target: "/p", id: None, sharing: Private, readonly: false }], network: None, security: None }))"},
        {"RUN --mount=type=tmpfs,target=/a --mount=type=tmpfs,target=/b,size=4096 "
         "--mount=type=tmpfs,target=/c,size=64M --mount=type=tmpfs,target=/d,size=1gb true",
         R"(Run(RunInstruction { command: Shell("true"), mounts: [Tmpfs { target: "/a", size: None }, Tmpfs { target: "/b", size: Some(4096) }, Tmpfs { target: "/c", size: Some(67108864) }, Tmpfs { target: "/d", size: Some(1073741824) }], network: None, security: None }))"},
        // A secret's id defaults to the file name of its target.
        {"RUN --mount=type=secret,id=aws,target=/root/.aws/credentials,required "
         "--mount=type=secret,dst=/run/secrets/token,env=TOKEN,mode=0400,uid=1,gid=2 "
         "--mount=type=secret,id=k,required=false true",
         R"(Run(RunInstruction { command: Shell("true"), mounts: [Secret { target: "/root/.aws/credentials", id: "aws", required: true }, Secret { target: "/run/secrets/token", id: "token", required: false, env: Some("TOKEN"), mode: Some(0400), uid: Some(1), gid: Some(2) }, Secret { target: "", id: "k", required: false }], network: None, security: None }))"},
        {"RUN --mount=type=ssh --mount=type=ssh,id=gitlab,target=/agent,required=true,mode=0600 "
         "git",
         R"(Run(RunInstruction { command: Shell("git"), mounts: [Ssh { target: "", id: None, required: false }, Ssh { target: "/agent", id: Some("gitlab"), required: true, mode: Some(0600) }], network: None, security: None }))"},
    };
    expect_instructions(cases);
}

// What /bin/sh -c gets for a RUN with heredocs.
TEST(ParserConversion, RunHeredocs) {
    // With no command, the heredoc body is the command: the delimiter line goes, the final newline
    // stays, and <<- strips leading tabs from body and delimiter alike. Two bare heredocs keep the
    // whole text as written. The script case saves the script's exit status, removes the temporary
    // file and exits with that status. It quotes the delimiter it's as 'it'\''s' and exits early
    // if mktemp fails. The continuation after && joins into "&&   cat".
    const Case cases[] = {
        {"RUN <<EOF\necho one\n\techo two\nEOF",
         R"(Run(RunInstruction { command: Shell("echo one\n\techo two\n"), mounts: [], network: None, security: None }))"},
        {"RUN <<-EOF\n\techo one\n\t\techo two\n\tEOF",
         R"(Run(RunInstruction { command: Shell("echo one\necho two\n"), mounts: [], network: None, security: None }))"},
        // With a command the shell reads the heredocs itself, tabs and all.
        {"RUN --network=none python3 <<-'EOF' && \\\n  cat <<X\n\tprint(1)\n\tEOF\n$HOME\nX",
         R"(Run(RunInstruction { command: Shell("python3 <<-'EOF' &&   cat <<X\n\tprint(1)\n\tEOF\n$HOME\nX"), mounts: [], network: Some(None), security: None }))"},
        {"RUN <<A <<B\na\nA\nB",
         R"(Run(RunInstruction { command: Shell("<<A <<B\na\nA\nB"), mounts: [], network: None, security: None }))"},
        // A script with its own interpreter runs from a temporary file; the delimiter ends the
        // copy, quoted so that nothing in the script is expanded.
        {"RUN <<\"it's\"\n#!/usr/bin/env python3\nprint('$HOME')\nit's",
         R"(Run(RunInstruction { command: Shell("kelvo_script=$(mktemp) || exit\ncat > \"$kelvo_script\" <<'it'\\''s'\n#!/usr/bin/env python3\nprint('$HOME')\nit's\nchmod +x \"$kelvo_script\" && \"$kelvo_script\"\nkelvo_status=$?\nrm -f \"$kelvo_script\"\nexit $kelvo_status"), mounts: [], network: None, security: None }))"},
    };
    expect_instructions(cases);
}

// Each COPY or ADD heredoc becomes a file named after its delimiter, listed apart from the
// ordinary sources. <<- strips leading tabs. A quoted delimiter turns expand off and a bare one
// leaves it on. An ADD with only a heredoc keeps empty sources and an empty body.
TEST(ParserConversion, CopyAndAddHeredocsBecomeFiles) {
    const Case cases[] = {
        {"COPY --chmod=755 <<-run.sh <<'conf' extra.txt /app/\n\techo $A\n\trun.sh\nx=$B\nconf",
         R"(Copy(CopyInstruction { sources: ["extra.txt"], destination: "/app/", from: None, chown: None, chmod: Some("755"), link: false, exclude: [], heredocs: [HeredocFile { name: "run.sh", body: "echo $A\n", expand: true }, HeredocFile { name: "conf", body: "x=$B\n", expand: false }] }))"},
        {"ADD <<EOF /etc/motd\nEOF",
         R"(Add(AddInstruction { sources: [], destination: "/etc/motd", chown: None, chmod: None, link: false, checksum: None, keep_git_dir: false, heredocs: [HeredocFile { name: "EOF", body: "", expand: true }] }))"},
    };
    expect_instructions(cases);
}

// NONE matches in any letter case. Durations combine units, so 1m30s is 60 + 30 = 90s, and
// fractions such as 1.5s are allowed. Retries of 0 is kept rather than dropped. After CMD the
// leading spaces go, but spacing inside the command, quotes included, is kept as written.
TEST(ParserConversion, Healthcheck) {
    const Case cases[] = {
        {"HEALTHCHECK NONE", "Healthcheck(None)"},
        {"healthcheck none", "Healthcheck(None)"},
        {"HEALTHCHECK CMD curl -f localhost",
         R"(Healthcheck(Check { command: Shell("curl -f localhost"), interval: None, timeout: None, start_period: None, start_interval: None, retries: None }))"},
        {"HEALTHCHECK --interval=1m30s --timeout=1.5s --start-period=500ms --start-interval=2s "
         "--retries=3 cmd  wget -q \"x  y\" || exit 1",
         R"(Healthcheck(Check { command: Shell("wget -q \"x  y\" || exit 1"), interval: Some(90s), timeout: Some(1.5s), start_period: Some(500ms), start_interval: Some(2s), retries: Some(3) }))"},
        {"HEALTHCHECK --retries=0 CMD [\"/bin/check\", \"-v\"]",
         R"(Healthcheck(Check { command: Exec(["/bin/check", "-v"]), interval: None, timeout: None, start_period: None, start_interval: None, retries: Some(0) }))"},
    };
    expect_instructions(cases);
}

// ONBUILD matches in any letter case and keeps two things for its trigger. One is the text with
// each backslash-newline removed and the spaces around it kept; the other is the trigger already
// converted as an instruction.
TEST(ParserConversion, OnbuildKeepsTheTriggerAndItsText) {
    const auto parsed = parse("FROM a\nONBUILD COPY --from=b \\\n  x /y\nonbuild ARG V=1");
    ASSERT_TRUE(parsed) << parsed.error().message();
    const auto& instructions = parsed->stages.at(0).instructions;
    ASSERT_EQ(instructions.size(), 2u);
    // get_if gives null unless the instruction is an Onbuild. ASSERT_NE stops before the
    // dereference below.
    const auto* copy = instructions[0].get_if<Instruction::Onbuild>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, "COPY --from=b   x /y");
    EXPECT_EQ(
        summary_text(instructions[0]),
        R"(Onbuild(Copy(CopyInstruction { sources: ["x"], destination: "/y", from: Some("b"), chown: None, chmod: None, link: false, exclude: [] })))");
    const auto* arg = instructions[1].get_if<Instruction::Onbuild>();
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(arg->text, "ARG V=1");
    EXPECT_EQ(*arg->value, (Instruction{Instruction::Arg{ArgInstruction{"V", "1"}}}));
}

// A named whole-file case, its input, and the text testing::render must give for the parsed file.
struct FileCase {
    std::string_view name;
    std::string_view input;
    std::string_view expected;  // as testing::render gives it
};

// ARGs before the first FROM are kept as globals, apart from the stages. Among FROM flags, --other
// is passed over and the first --platform wins. An alias keeps its letter case, and SCRATCH is
// scratch.
TEST(ParserConversion, StagesAndGlobalArguments) {
    // A base that matches an earlier alias exactly, or the index of an earlier stage, is a stage
    // reference. "+1" is printed as stage "1". "Build" does not match "build", "builder" does not
    // match "Builder", "build:1" carries a tag, and 4 is not an earlier index, so each of those
    // reads as an image.
    const FileCase cases[] = {
        {"ARGs before the first FROM are global arguments", "ARG A=1\nARG V\nFROM scratch\nARG V",
         "global Arg(ArgInstruction { name: \"A\", default: Some(\"1\") })\n"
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
         "stage 2 base image=\"app\" tag=\"1\" "
         "digest=\"sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\"\n"},
        {"an earlier stage's name or index is a stage reference; a later one's is an image",
         "FROM a AS build\nFROM build\nFROM 0\nFROM +1 AS x\nFROM 4\nFROM build:1\nFROM Build",
         "stage 0 name=\"build\" base image=\"a\"\n"
         "stage 1 base stage=\"build\"\n"
         "stage 2 base stage=\"0\"\n"
         "stage 3 name=\"x\" base stage=\"1\"\n"
         "stage 4 base image=\"4\"\n"
         "stage 5 base image=\"build\" tag=\"1\"\n"
         "stage 6 base image=\"Build\"\n"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.input);
        ASSERT_TRUE(parsed) << c.name << "\n" << parsed.error().message();
        EXPECT_EQ(testing::render(*parsed), c.expected) << c.name;
        // Each stage's index must equal its position in stages.
        for (std::size_t i = 0; i < parsed->stages.size(); ++i) {
            EXPECT_EQ(parsed->stages[i].index, i) << c.name;
        }
    }
}

// The pipeline expands the FROM text and reads it again.
TEST(ParserConversion, StagesKeepTheirBaseAsWritten) {
    // base_text holds the FROM argument unexpanded, default syntax included, with the alias left
    // out. This is true even when the base is a stage reference.
    const auto parsed = parse("FROM ${REGISTRY:-docker.io}/app:$TAG AS a\nFROM a");
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->stages.at(0).base_text, "${REGISTRY:-docker.io}/app:$TAG");
    EXPECT_EQ(parsed->stages.at(1).base_text, "a");
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
