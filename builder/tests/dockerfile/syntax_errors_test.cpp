// Every error text of the reader, exactly.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

struct Case {
    std::string_view input;
    std::string_view message;
};

void expect_errors(std::span<const Case> cases) {
    for (const auto& c : cases) {
        const auto document = read(c.input);
        ASSERT_FALSE(document) << c.input;
        EXPECT_EQ(document.error().message, c.message) << c.input;
    }
}

TEST(SyntaxErrors, SyntaxErrorsGiveLineColumnAndWhatWasExpected) {
    const Case cases[] = {
        {"FROM a\n  = x",
         "could not parse Dockerfile: line 2, column 3: expected an instruction word"},
        {"RUN[\"a\"]",
         "could not parse Dockerfile: line 1, column 4: expected a blank after the instruction "
         "word"},
        {"RUN", "could not parse Dockerfile: line 1, column 4: expected a command after RUN"},
        {"cmd \\\n# only a comment",
         "could not parse Dockerfile: line 1, column 4: expected a command after CMD"},
        {"FROM a b",
         "could not parse Dockerfile: line 1, column 8: expected AS and a stage name after the "
         "image"},
        {"FROM a AS",
         "could not parse Dockerfile: line 1, column 10: expected a stage name after AS"},
        {"FROM a \\\n  AS b c",
         "could not parse Dockerfile: line 2, column 8: expected the end of the line after the "
         "stage name"},
        {"ENV A=\"x",
         "could not parse Dockerfile: line 1, column 7: expected a closing \" for the quote "
         "opened here"},
        {"ENV é=1 \\\n  B='x",
         "could not parse Dockerfile: line 2, column 5: expected a closing ' for the quote "
         "opened here"},
        {"LABEL é=\"x",
         "could not parse Dockerfile: line 1, column 9: expected a closing \" for the quote "
         "opened here"},
        {"# escape=x\nFROM a",
         "could not parse Dockerfile: line 1, column 10: expected '\\' or '`' as the escape "
         "character"},
        {"# escape=`\n  # Escape=\\",
         "could not parse Dockerfile: line 2, column 3: expected the 'escape' directive only once"},
        {"RUN --network=none \\\n  ",
         "could not parse Dockerfile: line 1, column 19: expected a command after RUN"},
    };
    expect_errors(cases);
}

TEST(SyntaxErrors, HeredocsAndOnbuild) {
    const Case cases[] = {
        {"FROM a\nRUN cat <<EOF\nx\n EOF",
         "could not parse Dockerfile: line 2, column 9: expected a line \"EOF\" to end the "
         "heredoc"},
        {"RUN <<A \\\n  <<-B\nA\n\tBB",
         "could not parse Dockerfile: line 2, column 3: expected a line \"B\" to end the heredoc"},
        {"CMD cat <<EOF\nx\nEOF",
         "could not parse Dockerfile: line 1, column 9: only RUN, COPY and ADD take a heredoc"},
        {"ONBUILD RUN <<EOF\nx\nEOF",
         "could not parse Dockerfile: line 1, column 13: only RUN, COPY and ADD take a heredoc"},
        {"COPY <<EOF\nx\nEOF",
         "unable to parse Dockerfile: copy requires at least one source and a destination"},
        {"ADD a <<EOF\nx\nEOF",
         "unable to parse Dockerfile: add requires at least one source and a destination"},
        {"ONBUILD onbuild RUN x",
         "could not parse Dockerfile: line 1, column 9: ONBUILD cannot trigger ONBUILD"},
        {"ONBUILD \\\n  FROM x",
         "could not parse Dockerfile: line 2, column 3: ONBUILD cannot trigger FROM"},
        {"ONBUILD MAINTAINER me",
         "could not parse Dockerfile: line 1, column 9: ONBUILD cannot trigger MAINTAINER"},
        {"ONBUILD ARG A B",
         "could not parse Dockerfile: line 1, column 9: ONBUILD ARG takes one name"},
        {"ONBUILD 1x",
         "could not parse Dockerfile: line 1, column 9: expected an instruction word "
         "after ONBUILD"},
        {"ONBUILD RUN[\"x\"]",
         "could not parse Dockerfile: line 1, column 12: expected a blank after the instruction "
         "word"},
        {"ONBUILD RUN",
         "could not parse Dockerfile: line 1, column 12: expected a command after RUN"},
    };
    expect_errors(cases);
}

TEST(SyntaxErrors, MalformedInstructions) {
    const Case cases[] = {
        {"FROM", "unable to parse Dockerfile: missing from image"},
        {"FROM --platform=x", "unable to parse Dockerfile: missing from image"},
        {"FROM --=x a", "unable to parse Dockerfile: from flags require a key"},
        {"FROM -- a", "unable to parse Dockerfile: from flags require a key"},
        {"FROM --platform a", "unable to parse Dockerfile: from flags require a value"},
        {"FROM --platform= a", "unable to parse Dockerfile: from flags require a value"},
        {"FROM a@sha256:abc", "unable to parse Dockerfile: image reference digest is invalid"},
        {"FROM a@", "unable to parse Dockerfile: image reference digest is invalid"},
        {"FROM a@SHA256:0123", "unable to parse Dockerfile: image reference digest is invalid"},
        {"FROM a@sha256..x:0", "unable to parse Dockerfile: image reference digest is invalid"},
        {"COPY a",
         "unable to parse Dockerfile: copy requires at least one source and a destination"},
        {"COPY --from=x",
         "unable to parse Dockerfile: copy requires at least one source and a destination"},
        {"COPY [\"a\"]",
         "unable to parse Dockerfile: copy requires at least one source and a destination"},
        {"COPY --=x a b", "unable to parse Dockerfile: copy flags require a key"},
        {"COPY --from a b", "unable to parse Dockerfile: copy flags require a value"},
        {"COPY --link= a b", "unable to parse Dockerfile: copy flags require a value"},
        {"ADD a", "unable to parse Dockerfile: add requires at least one source and a destination"},
        {"ADD --keep-git-dir --checksum a b",
         "unable to parse Dockerfile: add flags require a value"},
        {"RUN --mount true", "unable to parse Dockerfile: run flags require a value"},
        {"RUN --=x true", "unable to parse Dockerfile: run flags require a key"},
        {"ARG", "unable to parse Dockerfile: arg name is required"},
        {"ARG A=1 =2", "unable to parse Dockerfile: arg name is required"},
        {"LABEL", "unable to parse Dockerfile: label name is required"},
        {"LABEL =x", "unable to parse Dockerfile: label name is required"},
        {"LABEL \"\" x", "unable to parse Dockerfile: label name is required"},
        {"LABEL a", "unable to parse Dockerfile: label value is required"},
        {"LABEL a=1 b", "unable to parse Dockerfile: label value is required"},
        {"ENV", "unable to parse Dockerfile: env requires a key"},
        {"ENV '' x", "unable to parse Dockerfile: env requires a key"},
        {"ENV A", "unable to parse Dockerfile: env requires a value"},
        {"ENV A=1 B", "unable to parse Dockerfile: env pair requires a value"},
        {"ENV A=1 =2", "unable to parse Dockerfile: env pair requires a key"},
        {"WORKDIR", "unable to parse Dockerfile: generic instructions require arguments"},
        {"ONBUILD   \\\n", "unable to parse Dockerfile: generic instructions require arguments"},
    };
    expect_errors(cases);
}

TEST(SyntaxErrors, TextThatIsNotUtf8OrHoldsNulIsRefused) {
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"FROM a\nRUN \xff", "could not read Dockerfile: line 2, column 5: invalid UTF-8"},
        {"RUN é\xc3", "could not read Dockerfile: line 1, column 6: invalid UTF-8"},
        {"RUN \xc0\xaf", "could not read Dockerfile: line 1, column 5: invalid UTF-8"},
        {"RUN \xed\xa0\x80", "could not read Dockerfile: line 1, column 5: invalid UTF-8"},
        {"RUN \xf4\x90\x80\x80", "could not read Dockerfile: line 1, column 5: invalid UTF-8"},
        {"FROM a\0 b"sv, "could not read Dockerfile: line 1, column 7: NUL byte"},
        {"\0\xff"sv, "could not read Dockerfile: line 1, column 1: NUL byte"},
    };
    expect_errors(cases);
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
