// Every refusal of the parser, as the user reads it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/parser.hpp"

namespace kelvo::builder::dockerfile {
namespace {

struct Case {
    std::string_view input;
    std::string_view message;
};

TEST(ParserErrors, MessagesAsTheUserReadsThem) {
    const Case cases[] = {
        {"FROM a\nCOPY a",
         "Dockerfile parse error at line 1: unable to parse Dockerfile: copy requires at least "
         "one source and a destination"},
        {"FROM a\n\n\nRUN",
         "Dockerfile parse error at line 1: could not parse Dockerfile: line 4, column 4: "
         "expected a command after RUN"},
        {"RUN \xfe",
         "Dockerfile parse error at line 1: could not read Dockerfile: line 1, column 5: "
         "invalid UTF-8"},
        {"FROM a\nADD one",
         "Invalid instruction 'ADD': ADD requires at least one source and a destination"},
        {"FROM a\nADD \u2003 one \u00a0",
         "Invalid instruction 'ADD': ADD requires at least one source and a destination"},
        {"FROM a\nSHELL /bin/bash -c", "Invalid instruction 'SHELL': SHELL requires a JSON array"},
        {"FROM a\nshell [\"sh\", 1]", "Invalid instruction 'SHELL': SHELL requires a JSON array"},
        {"FROM a\nEXPOSE 80 443", "Invalid instruction 'EXPOSE': Invalid port number: 80 443"},
        {"FROM a\nEXPOSE 70000", "Invalid instruction 'EXPOSE': Invalid port number: 70000"},
        {"FROM a\nEXPOSE 99999999999999999999",
         "Invalid instruction 'EXPOSE': Invalid port number: 99999999999999999999"},
        {"FROM a\nEXPOSE 80x /udp", "Invalid instruction 'EXPOSE': Invalid port number: 80x "},
        {"FROM a\nEXPOSE +/tcp", "Invalid instruction 'EXPOSE': Invalid port number: +"},
        {"FROM a\nEXPOSE -1", "Invalid instruction 'EXPOSE': Invalid port number: -1"},
        {"FROM a\nEXPOSE ${PORT}", "Invalid instruction 'EXPOSE': Invalid port number: ${PORT}"},
        {"FROM a\nADD x\nSHELL y",
         "Invalid instruction 'ADD': ADD requires at least one source "
         "and a destination"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.input);
        ASSERT_FALSE(parsed) << c.input;
        EXPECT_EQ(parsed.error().message(), c.message) << c.input;
    }
}

TEST(ParserErrors, ReaderFailuresAreDockerfileParseAtLineOne) {
    const auto parsed = parse("FROM a\nRUN x\nLABEL =x");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), BuildError(BuildError::DockerfileParse{
                                  1, "unable to parse Dockerfile: label name is required"}));
}

// The reader always gives COPY two paths; a node built by hand is checked all the same.
TEST(ParserErrors, CopyWithoutSourceAndDestination) {
    for (const auto& paths : {std::vector<std::string>{}, std::vector<std::string>{"only"}}) {
        const syntax::Node nodes[] = {
            {1, syntax::FromNode{{}, "a", {}}},
            {2, syntax::CopyNode{{}, paths}},
        };
        const auto converted = convert(nodes);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error(),
                  BuildError(BuildError::InvalidInstruction{
                      "COPY", "COPY requires at least one source and a destination"}));
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
