// The structure the reader gives FROM, ARG, LABEL, RUN/CMD/ENTRYPOINT, COPY/ADD, ENV, ONBUILD,
// heredocs and the rest.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_render.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

using testing::render;

// One table row: the Dockerfile text handed to read and the exact render text its nodes must
// produce. Both are string views, so every row points at string literals that outlive the test.
struct Case {
    std::string_view input;
    std::string_view expected;
};

// Reads each input separately. ASSERT_TRUE inside this void helper returns from the helper at the
// first failed read, so later rows are not checked; it prints the input and the reader's error
// message. A read that succeeds but renders differently is only recorded, and the loop goes on.
void expect_read(std::span<const Case> cases) {
    for (const auto& c : cases) {
        const auto document = read(c.input);
        ASSERT_TRUE(document) << c.input << "\n" << document.error().message;
        EXPECT_EQ(render(*document), c.expected) << c.input;
    }
}

TEST(SyntaxInstructions, From) {
    const Case cases[] = {
        {"FROM --platform=linux/arm64 --other=x node:20 AS builder",
         R"(1: FROM --platform="linux/arm64" --other="x" "node:20" AS "builder")"},
        {"FROM scratch", R"(1: FROM "scratch")"},
        {"FROM ${BASE}:${TAG} as base", R"(1: FROM "${BASE}:${TAG}" AS "base")"},
        {"FROM alpine@sha256:"
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
         R"(1: FROM "alpine@sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")"},
        {"FROM a@sha384.v2:AbC_=-", R"(1: FROM "a@sha384.v2:AbC_=-")"},
        {"FROM a@${DIGEST}", R"(1: FROM "a@${DIGEST}")"},
        {"FROM \\\n  node:20 \\\n  AS b", R"(1: FROM "node:20" AS "b")"},
    };
    expect_read(cases);
}

// Each ARG name becomes its own node on the same line: 'ARG A=1 B' renders two lines, both
// numbered 1. Quotes come off as a shell removes them, so 'it''s' joins to its. LABEL keeps
// duplicate keys in order, and the space form keeps the inner double blank. In ENV, a first key
// without '=' takes the rest of the line as its value, as with ONE. A '$' that must stay literal
// comes back with the escape character before it, e.g. '$z' as \$z, or `$B under escape=`.
TEST(SyntaxInstructions, ArgLabelEnvReadQuotesLikeAShell) {
    const Case cases[] = {
        {"ARG A", R"(1: ARG "A")"},
        {"ARG A=1 B", "1: ARG \"A\"=\"1\"\n1: ARG \"B\""},
        {R"(ARG MSG="two words" E= Q='it''s')",
         "1: ARG \"MSG\"=\"two words\"\n1: ARG \"E\"=\"\"\n1: ARG \"Q\"=\"its\""},
        {R"(LABEL "com.example.vendor"="ACME Incorporated" version=1.0 version=2)",
         R"(1: LABEL "com.example.vendor"="ACME Incorporated" "version"="1.0" "version"="2")"},
        {"LABEL description=\"This text \\\nspans lines.\"",
         R"(1: LABEL "description"="This text spans lines.")"},
        {"LABEL maintainer Jane  Doe", R"(1: LABEL "maintainer"="Jane  Doe")"},
        {R"(ENV MY_NAME="John Doe" MY_DOG=Rex\ The\ Dog)",
         R"(1: ENV "MY_NAME"=["John Doe"] "MY_DOG"=["Rex The Dog"])"},
        {"ENV ONE TWO= THREE=world", R"(1: ENV "ONE"=["TWO= THREE=world"])"},
        {R"(ENV A="say \"hi\" \\ \n" B='c\d' C=\"x\")",
         R"(1: ENV "A"=["say \"hi\" \\ \\n"] "B"=["c\\d"] "C"=["\"x\""])"},
        {R"(ENV A=\$HOME B="\$x" C=$y D='$z' E='a'"$b"'\$c')",
         R"(1: ENV "A"=["\\$HOME"] "B"=["\\$x"] "C"=["$y"] "D"=["\\$z"] "E"=["a$b\\\\$c"])"},
        {R"(ARG A='$x' B="$y")", "1: ARG \"A\"=\"\\\\$x\"\n1: ARG \"B\"=\"$y\""},
        {"LABEL '$k'='${v}'", R"(1: LABEL "\\$k"="\\${v}")"},
        {"# escape=`\nENV A='$B'", R"(2: ENV "A"=["`$B"])"},
        {"ENV A= B=\"\"", R"(1: ENV "A"=[] "B"=[])"},
        {"ENV A=\"x \\\n# note\n  y\" \\\n# between\n  B=2",
         R"(1: ENV "A"=["x ", {# note}, "  y"] "B"=["2"])"},
        {"# escape=`\nENV P=c:\\dir Q=a`\"b", R"(2: ENV "P"=["c:\\dir"] "Q"=["a\"b"])"},
    };
    expect_read(cases);
}

TEST(SyntaxInstructions, CommandsTakeTheExecFormOnlyForAJsonArrayOfStrings) {
    const Case cases[] = {
        {R"(CMD ["node", "index.js"])", R"(1: CMD exec["node", "index.js"])"},
        {R"(ENTRYPOINT [ "/bin/sh" ,"-c", "echo \"hi\" \u00e9" ]  )",
         R"(1: ENTRYPOINT exec["/bin/sh", "-c", "echo \"hi\" é"])"},
        {"CMD []", "1: CMD exec[]"},
        {"CMD [\"a\", \\\n# note\n  \"b\"]", R"(1: CMD exec["a", "b"])"},
        {R"(RUN ["c:\windows\system32\tasklist.exe"])",
         R"(1: RUN shell["[\"c:\\windows\\system32\\tasklist.exe\"]"])"},
        {R"(CMD ["a", 1])", R"(1: CMD shell["[\"a\", 1]"])"},
        {R"(CMD [["a"]])", R"(1: CMD shell["[[\"a\"]]"])"},
        {R"(CMD ["a"] extra)", R"(1: CMD shell["[\"a\"] extra"])"},
        {R"(CMD {"a": "b"})", R"(1: CMD shell["{\"a\": \"b\"}"])"},
        {"CMD [", R"(1: CMD shell["["])"},
        {R"(CMD ["a\u0000b"])", R"(1: CMD shell["[\"a\\u0000b\"]"])"},
    };
    expect_read(cases);
}

// Flags are taken only from the front, even across continuation and comment lines, and a comment
// there is dropped. Once the command has started, a later comment line is kept as a piece of the
// shell text (# late). A --word after the command is plain text.
TEST(SyntaxInstructions, RunFlagsComeBeforeTheCommand) {
    const Case cases[] = {
        {"RUN --mount=type=cache,target=/root/.npm \\\n    npm ci --only=production",
         R"(1: RUN --mount="type=cache,target=/root/.npm" shell["npm ci --only=production"])"},
        {"RUN --network=none --mount=a \\\n# note\n  --security=insecure [\"make\"]",
         R"(1: RUN --network="none" --mount="a" --security="insecure" exec["make"])"},
        {"RUN --mount=a \\\n# note\n  make \\\n# late\n  all",
         R"(1: RUN --mount="a" shell["make ", {# late}, "  all"])"},
        {"RUN echo --not-a-flag", R"(1: RUN shell["echo --not-a-flag"])"},
    };
    expect_read(cases);
}

// A flag with no value renders with an empty value. Paths come from the JSON form only for a
// string array. '[a] b' is not valid JSON, so it splits at blanks into two paths.
TEST(SyntaxInstructions, Copy) {
    const Case cases[] = {
        {"COPY --from=builder /app/node_modules ./node_modules",
         R"(1: COPY --from="builder" ["/app/node_modules", "./node_modules"])"},
        {"COPY --link --chown=1000:1000 --parents a b",
         R"(1: COPY --link="" --chown="1000:1000" --parents="" ["a", "b"])"},
        {R"(COPY ["a b", "c d/"])", R"(1: COPY ["a b", "c d/"])"},
        {R"(COPY --from=x ["a", "b"])", R"(1: COPY --from="x" ["a", "b"])"},
        {"COPY [a] b", R"(1: COPY ["[a]", "b"])"},
        {"COPY package*.json \\\n  ./", R"(1: COPY ["package*.json", "./"])"},
    };
    expect_read(cases);
}

// The word matches in any case, so 'add' renders as ADD. ADD's own flags, such as --keep-git-dir
// and --checksum, go into the same flag list in written order.
TEST(SyntaxInstructions, AddReadsItsPathsAsCopyDoes) {
    const Case cases[] = {
        {"ADD a b  c", R"(1: ADD ["a", "b", "c"])"},
        {"add --keep-git-dir --link=false --checksum=sha256:x [\"a b\", \"c\"]",
         R"(1: ADD --keep-git-dir="" --link="false" --checksum="sha256:x" ["a b", "c"])"},
    };
    expect_read(cases);
}

// The node keeps the trigger text as written, minus continuation breaks and comment lines but with
// blanks kept ('a   /c'), and reads that text again as a nested node. The escape directive applies
// inside the trigger too, so '$y' becomes `$y.
TEST(SyntaxInstructions, OnbuildReadsItsTriggerAsAnInstruction) {
    const Case cases[] = {
        {"ONBUILD RUN echo \"$x\"", R"(1: ONBUILD "RUN echo \"$x\"" -> RUN shell["echo \"$x\""])"},
        {"onbuild \\\n# note\n  copy --from=b a \\\n  /c",
         R"(1: ONBUILD "copy --from=b a   /c" -> COPY --from="b" ["a", "/c"])"},
        {"# escape=`\nONBUILD ENV A=`$x B='$y'",
         R"(2: ONBUILD "ENV A=`$x B='$y'" -> ENV "A"=["`$x"] "B"=["`$y"])"},
        {"ONBUILD ARG V=1", R"(1: ONBUILD "ARG V=1" -> ARG "V"="1")"},
    };
    expect_read(cases);
}

// A word without its own node type keeps its original case and gets one raw-text argument. Flags
// are not split off. A JSON array that spans a continuation stays as text pieces, one per line,
// and is not parsed.
TEST(SyntaxInstructions, OtherWordsAreGenericWithTheirArgumentAsWritten) {
    const Case cases[] = {
        {"healthcheck --interval=30s CMD true", R"(1: healthcheck ["--interval=30s CMD true"])"},
        {"SHELL [\"/bin/bash\", \\\n  \"-c\"]", R"(1: SHELL ["[\"/bin/bash\", ", "  \"-c\"]"])"},
        {"FOO bar", R"(1: FOO ["bar"])"},
    };
    expect_read(cases);
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
