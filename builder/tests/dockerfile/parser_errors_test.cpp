// Every refusal of the parser, as the user reads it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/builder/dockerfile/parser.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// A whole file and the full text BuildError::message() must give for its refusal.
struct Case {
    std::string input;
    std::string message;
};

// Reader errors read "Dockerfile parse error at line N", adding a column when one is known. For
// RUN with no command the column is 4, just past the keyword, and for the bad byte in "RUN \xfe"
// it is 5. Comment and blank lines count toward line numbers. Conversion errors read "Invalid
// instruction 'X': line N: reason".
TEST(ParserErrors, MessagesAsTheUserReadsThem) {
    const Case cases[] = {
        {"FROM a\nCOPY a",
         "Dockerfile parse error at line 2: copy requires at least one source and a destination"},
        {"FROM a\n\n\nRUN",
         "Dockerfile parse error at line 4, column 4: expected a command after RUN"},
        {"RUN \xfe", "Dockerfile parse error at line 1, column 5: invalid UTF-8"},
        {"FROM a\nADD one",
         "Dockerfile parse error at line 2: add requires at least one source and a destination"},
        {"FROM a\nSHELL /bin/bash -c",
         "Invalid instruction 'SHELL': line 2: SHELL requires a JSON array of at least one "
         "string"},
        {"FROM a\nEXPOSE 80 x", "Invalid instruction 'EXPOSE': line 2: Invalid port number: x"},
        {"FROM a\nEXPOSE x\nSHELL y",
         "Invalid instruction 'EXPOSE': line 2: Invalid port number: x"},
        {"FORM localhost/base",
         "Dockerfile parse error at line 1: unknown instruction: FORM (did you mean FROM?)"},
        {"FROM a\n# note\nrnu make",
         "Dockerfile parse error at line 3: unknown instruction: RNU (did you mean RUN?)"},
        {"FROM a\nCOPPY a b",
         "Dockerfile parse error at line 2: unknown instruction: COPPY (did you mean COPY?)"},
        {"FROM a\nfrobnicate --hard x",
         "Dockerfile parse error at line 2: unknown instruction: FROBNICATE"},
        {"FROM a\nPACKAGE x", "Dockerfile parse error at line 2: unknown instruction: PACKAGE"},
        {"FROM a\nBUILD x",
         "Dockerfile parse error at line 2: unknown instruction: BUILD (did you mean ONBUILD?)"},
        {"FROM a\nONBUILD FORM x",
         "Dockerfile parse error at line 2: unknown instruction: FORM (did you mean FROM?)"},
        {"FROM a\n" + std::string(200, 'X') + " y",
         "Dockerfile parse error at line 2: unknown instruction: " + std::string(200, 'X')},
        {"",
         "Dockerfile parse error at line 1: no FROM instruction: the file has no stage to "
         "build"},
        {"# only a comment\nARG A=1\n",
         "Dockerfile parse error at line 1: no FROM instruction: the file has no stage to build"},
        {"ARG A\nRUN make\nFROM a",
         "Dockerfile parse error at line 2: RUN before the first FROM: only ARG may come before "
         "it"},
        {"LABEL a=b\nEXPOSE nonsense\nFROM a",
         "Dockerfile parse error at line 1: LABEL before the first FROM: only ARG may come before "
         "it"},
        {"WORKDIR /app\nFROM a",
         "Dockerfile parse error at line 1: WORKDIR before the first FROM: only ARG may come "
         "before it"},
    };
    // ASSERT_FALSE comes first because error() is only meaningful on a failed result.
    for (const auto& c : cases) {
        const auto parsed = parse(c.input);
        ASSERT_FALSE(parsed) << c.input;
        EXPECT_EQ(parsed.error().message(), c.message) << c.input;
    }
}

// One instruction written after a FROM line, the instruction the error must name, and its reason.
struct Refusal {
    std::string_view input;  // one instruction, inside a stage
    std::string_view instruction;
    std::string_view reason;
};

// Flags are checked per instruction, so ADD has no --from. A mode must be octal and at most four
// digits: 0999 is not octal and 10000 is too long. tmpfs takes no mode at all. A uid or gid must
// fit in 32 bits, so 4294967296, which is 2^32, is refused. A size of 17179869184g is 2^34 × 2^30
// = 2^64 bytes, more than 64 bits hold. An option other than ro, readonly or required needs a
// non-empty value.
TEST(ParserErrors, InvalidInstructionsNameWhatIsWrong) {
    // A healthcheck's --retries must not be negative, and --timeout with no value reports an empty
    // value. A flag spelled with an underscore is unknown. An error inside an ONBUILD trigger
    // names the trigger's instruction, RUN, and not ONBUILD.
    const Refusal cases[] = {
        {"RUN --device=/dev/kvm true", "RUN", "unknown flag: --device"},
        {"RUN --rm true", "RUN", "unknown flag: --rm"},
        {"RUN --network=bridge true", "RUN", "invalid --network value: bridge"},
        {"RUN --security=privileged true", "RUN", "invalid --security value: privileged"},
        {"RUN --mount=type=volume,target=/v true", "RUN", "unknown mount type: volume"},
        {"RUN --mount=source=x true", "RUN", "bind mount needs a target"},
        {"RUN --mount=type=cache,id=x true", "RUN", "cache mount needs a target"},
        {"RUN --mount=type=tmpfs,size=1 true", "RUN", "tmpfs mount needs a target"},
        {"RUN --mount=type=secret,required true", "RUN", "secret mount needs an id or a target"},
        {"RUN --mount=type=cache,target=/c,rw true", "RUN", "unknown cache mount option: rw"},
        {"RUN --mount=type=bind,target=/b,size=1 true", "RUN", "unknown bind mount option: size"},
        {"RUN --mount=type=tmpfs,target=/t,mode=1777 true", "RUN",
         "unknown tmpfs mount option: mode"},
        {"RUN --mount=type=ssh,env=X true", "RUN", "unknown ssh mount option: env"},
        {"RUN --mount=type=cache,target=/c,sharing=sometimes true", "RUN",
         "invalid mount option: sharing=sometimes"},
        {"RUN --mount=type=cache,target=/c,mode=0999 true", "RUN",
         "invalid mount option: mode=0999"},
        {"RUN --mount=type=cache,target=/c,uid=-1 true", "RUN", "invalid mount option: uid=-1"},
        {"RUN --mount=type=secret,id=s,gid=4294967296 true", "RUN",
         "invalid mount option: gid=4294967296"},
        {"RUN --mount=type=tmpfs,target=/t,size=1t true", "RUN", "invalid mount option: size=1t"},
        {"RUN --mount=type=tmpfs,target=/t,size=17179869184g true", "RUN",
         "invalid mount option: size=17179869184g"},
        {"RUN --mount=type=bind,target=/b,ro=maybe true", "RUN", "invalid mount option: ro=maybe"},
        {"RUN --mount=type=bind,target=/b,rw= true", "RUN", "invalid mount option: rw="},
        {"RUN --mount=type=ssh,mode=10000 true", "RUN", "invalid mount option: mode=10000"},
        {"RUN --mount=type=bind,target true", "RUN", "invalid mount option: target"},
        {"RUN --mount=type=bind,target=/b,from= true", "RUN", "invalid mount option: from="},
        {"COPY --parents a b", "COPY", "unknown flag: --parents"},
        {"COPY --link=maybe a b", "COPY", "invalid --link value: maybe"},
        {"ADD --from=build a b", "ADD", "unknown flag: --from"},
        {"ADD --unpack a.tar /x", "ADD", "unknown flag: --unpack"},
        {"ADD --keep-git-dir=2 a b", "ADD", "invalid --keep-git-dir value: 2"},
        {"SHELL []", "SHELL", "SHELL requires a JSON array of at least one string"},
        {"shell [\"sh\", 1]", "SHELL", "SHELL requires a JSON array of at least one string"},
        {"EXPOSE 70000", "EXPOSE", "Invalid port number: 70000"},
        {"EXPOSE 99999999999999999999", "EXPOSE", "Invalid port number: 99999999999999999999"},
        {"EXPOSE 80 /udp", "EXPOSE", "Invalid port number: "},
        {"EXPOSE +/tcp", "EXPOSE", "Invalid port number: +"},
        {"EXPOSE -1", "EXPOSE", "Invalid port number: -1"},
        {"EXPOSE 8000-8010", "EXPOSE", "Invalid port number: 8000-8010"},
        {"EXPOSE 80/sctp", "EXPOSE", "Invalid protocol: sctp"},
        {"EXPOSE 53/udp/x", "EXPOSE", "Invalid protocol: udp/x"},
        {"HEALTHCHECK --interval=30s NONE", "HEALTHCHECK", "HEALTHCHECK NONE takes no arguments"},
        {"HEALTHCHECK NONE now", "HEALTHCHECK", "HEALTHCHECK NONE takes no arguments"},
        {"HEALTHCHECK curl -f x", "HEALTHCHECK", "HEALTHCHECK requires CMD or NONE"},
        {"HEALTHCHECK --retries=3", "HEALTHCHECK", "HEALTHCHECK requires CMD or NONE"},
        {"HEALTHCHECK --retries=3 CMD", "HEALTHCHECK", "HEALTHCHECK CMD requires a command"},
        {"HEALTHCHECK --interval=soon CMD x", "HEALTHCHECK",
         "invalid --interval value 'soon': expected number at 1"},
        {"HEALTHCHECK --timeout CMD x", "HEALTHCHECK",
         "invalid --timeout value '': value was empty"},
        {"HEALTHCHECK --retries=-1 CMD x", "HEALTHCHECK", "invalid --retries value '-1'"},
        {"HEALTHCHECK --start_period=1s CMD x", "HEALTHCHECK", "unknown flag: --start_period"},
        {"ONBUILD RUN --network=bridge true", "RUN", "invalid --network value: bridge"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse("FROM a\n" + std::string(c.input));
        ASSERT_FALSE(parsed) << c.input;
        EXPECT_EQ(parsed.error(), BuildError(BuildError::InvalidInstruction{
                                      std::string(c.instruction), std::string(c.reason), 2}))
            << c.input << "\n"
            << parsed.error().message();
    }
}

// A failure inside an instruction's own syntax comes from the reader, so it is a DockerfileParse
// error with the line number, here with column 0, not an InvalidInstruction.
TEST(ParserErrors, ReaderFailuresAreDockerfileParseAtTheirLine) {
    const auto parsed = parse("FROM a\nRUN x\nLABEL =x");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), BuildError(BuildError::DockerfileParse{
                                  .line = 3, .message = "label name is required", .column = 0}));
}

// The reader never gives these; nodes built by hand are checked all the same.
TEST(ParserErrors, NodesTheReaderRefuses) {
    const syntax::Heredoc heredoc{"<<EOF", "EOF", false, false, {}, "EOF"};
    // Node kinds handed straight to convert. COPY and ADD need a source and a destination, and a
    // heredoc alone does not supply them. ONBUILD refuses FROM and MAINTAINER triggers,
    // upper-casing the generic node's lower-case name in its message.
    const std::pair<syntax::NodeKind, BuildError> cases[] = {
        {syntax::CopyNode{{}, {}, {}},
         BuildError::InvalidInstruction{"COPY",
                                        "COPY requires at least one source and a destination"}},
        {syntax::CopyNode{{}, {"only"}, {}},
         BuildError::InvalidInstruction{"COPY",
                                        "COPY requires at least one source and a destination"}},
        {syntax::AddNode{{}, {}, {heredoc}},
         BuildError::InvalidInstruction{"ADD",
                                        "ADD requires at least one source and a destination"}},
        {syntax::OnbuildNode{"FROM x", syntax::Node{1, syntax::FromNode{{}, "x", {}}}},
         BuildError::InvalidInstruction{"ONBUILD", "ONBUILD cannot trigger FROM"}},
        {syntax::OnbuildNode{"MAINTAINER me",
                             syntax::Node{1, syntax::GenericNode{"maintainer", {{}}}}},
         BuildError::InvalidInstruction{"ONBUILD", "ONBUILD cannot trigger MAINTAINER"}},
    };
    for (const auto& [kind, error] : cases) {
        const syntax::Node nodes[] = {{1, syntax::FromNode{{}, "a", {}}}, {2, kind}};
        const auto converted = convert(nodes);
        ASSERT_FALSE(converted) << error.message();
        BuildError located = error;
        // std::get throws unless the kind is InvalidInstruction; every case above is one.
        std::get<BuildError::InvalidInstruction>(located.kind).line = 2;
        EXPECT_EQ(converted.error(), located);
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
