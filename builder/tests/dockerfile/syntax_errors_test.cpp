// Every error text of the reader, exactly.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// One input and the full located message that reading it must produce.
struct Case {
    std::string_view input;
    std::string_view message;
};

// "line 3, column 7: message", or "line 3: message" for an error about the whole line.
std::string located(const SyntaxError& error) {
    // Column 0 marks an error about the whole line, as every case in MalformedInstructions shows.
    if (error.column == 0) {
        return fmt::format("line {}: {}", error.line, error.message);
    }
    return fmt::format("line {}, column {}: {}", error.line, error.column, error.message);
}

// ASSERT_FALSE returns from this helper, not from the test, so the first input that reads without
// error skips the rest of this call's cases. error() is never reached on a success.
void expect_errors(std::span<const Case> cases) {
    for (const auto& c : cases) {
        const auto document = read(c.input);
        ASSERT_FALSE(document) << c.input;
        EXPECT_EQ(located(document.error()), c.message) << c.input;
    }
}

// Columns start at 1 and count characters, not bytes. In "LABEL é=\"x" the quote is at column 9,
// although é takes two bytes. A missing command points just past the line's end, so column 4 for
// "RUN". A comment line inside a continuation is skipped, and the lower-case word cmd is reported
// as CMD. A second escape directive counts as a repeat whatever its case, even with blanks before
// it.
TEST(SyntaxErrors, SyntaxErrorsGiveLineColumnAndWhatWasExpected) {
    const Case cases[] = {
        {"FROM a\n  = x", "line 2, column 3: expected an instruction word"},
        {"RUN[\"a\"]",
         "line 1, column 4: expected a blank after the instruction "
         "word"},
        {"RUN", "line 1, column 4: expected a command after RUN"},
        {"cmd \\\n# only a comment", "line 1, column 4: expected a command after CMD"},
        {"FROM a b",
         "line 1, column 8: expected AS and a stage name after the "
         "image"},
        {"FROM a AS", "line 1, column 10: expected a stage name after AS"},
        {"FROM a \\\n  AS b c",
         "line 2, column 8: expected the end of the line after the "
         "stage name"},
        {"ENV A=\"x",
         "line 1, column 7: expected a closing \" for the quote "
         "opened here"},
        {"ENV é=1 \\\n  B='x",
         "line 2, column 5: expected a closing ' for the quote "
         "opened here"},
        {"LABEL é=\"x",
         "line 1, column 9: expected a closing \" for the quote "
         "opened here"},
        {"# escape=x\nFROM a",
         "line 1, column 10: expected '\\' or '`' as the escape "
         "character"},
        {"# escape=`\n  # Escape=\\",
         "line 2, column 3: expected the 'escape' directive only once"},
        {"RUN --network=none \\\n  ", "line 1, column 19: expected a command after RUN"},
    };
    expect_errors(cases);
}

// An unclosed heredoc is reported at its << marker. " EOF" with a leading blank does not close it,
// and for <<-B a tab followed by BB does not close it either. Markers are not paths, so COPY <<EOF
// has no destination and ADD a <<EOF has only one path. The ONBUILD word is matched in any case.
TEST(SyntaxErrors, HeredocsAndOnbuild) {
    const Case cases[] = {
        {"FROM a\nRUN cat <<EOF\nx\n EOF",
         "line 2, column 9: expected a line \"EOF\" to end the "
         "heredoc"},
        {"RUN <<A \\\n  <<-B\nA\n\tBB",
         "line 2, column 3: expected a line \"B\" to end the heredoc"},
        {"CMD cat <<EOF\nx\nEOF", "line 1, column 9: only RUN, COPY and ADD take a heredoc"},
        {"ONBUILD RUN <<EOF\nx\nEOF", "line 1, column 13: only RUN, COPY and ADD take a heredoc"},
        {"COPY <<EOF\nx\nEOF", "line 1: copy requires at least one source and a destination"},
        {"ADD a <<EOF\nx\nEOF", "line 1: add requires at least one source and a destination"},
        {"ONBUILD onbuild RUN x", "line 1, column 9: ONBUILD cannot trigger ONBUILD"},
        {"ONBUILD \\\n  FROM x", "line 2, column 3: ONBUILD cannot trigger FROM"},
        {"ONBUILD MAINTAINER me", "line 1, column 9: ONBUILD cannot trigger MAINTAINER"},
        {"ONBUILD ARG A B", "line 1, column 9: ONBUILD ARG takes one name"},
        {"ONBUILD 1x",
         "line 1, column 9: expected an instruction word "
         "after ONBUILD"},
        {"ONBUILD RUN[\"x\"]",
         "line 1, column 12: expected a blank after the instruction "
         "word"},
        {"ONBUILD RUN", "line 1, column 12: expected a command after RUN"},
    };
    expect_errors(cases);
}

// These errors are about the whole line, so they carry no column, and the messages name the
// instruction in lower case. A flag needs both a key and a value: "--=x" and "--" lack the key,
// while "--platform" without = and "--platform=" lack the value. A continuation that runs to the
// end of input leaves ONBUILD with no arguments.
TEST(SyntaxErrors, MalformedInstructions) {
    const Case cases[] = {
        {"FROM", "line 1: missing from image"},
        {"FROM --platform=x", "line 1: missing from image"},
        {"FROM --=x a", "line 1: from flags require a key"},
        {"FROM -- a", "line 1: from flags require a key"},
        {"FROM --platform a", "line 1: from flags require a value"},
        {"FROM --platform= a", "line 1: from flags require a value"},
        {"FROM a@sha256:abc", "line 1: image reference digest is invalid"},
        {"FROM a@", "line 1: image reference digest is invalid"},
        {"FROM a@SHA256:0123", "line 1: image reference digest is invalid"},
        {"FROM a@sha256..x:0", "line 1: image reference digest is invalid"},
        {"COPY a", "line 1: copy requires at least one source and a destination"},
        {"COPY --from=x", "line 1: copy requires at least one source and a destination"},
        {"COPY [\"a\"]", "line 1: copy requires at least one source and a destination"},
        {"COPY --=x a b", "line 1: copy flags require a key"},
        {"COPY --from a b", "line 1: copy flags require a value"},
        {"COPY --link= a b", "line 1: copy flags require a value"},
        {"ADD a", "line 1: add requires at least one source and a destination"},
        {"ADD --keep-git-dir --checksum a b", "line 1: add flags require a value"},
        {"RUN --mount true", "line 1: run flags require a value"},
        {"RUN --=x true", "line 1: run flags require a key"},
        {"ARG", "line 1: arg name is required"},
        {"ARG A=1 =2", "line 1: arg name is required"},
        {"LABEL", "line 1: label name is required"},
        {"LABEL =x", "line 1: label name is required"},
        {"LABEL \"\" x", "line 1: label name is required"},
        {"LABEL a", "line 1: label value is required"},
        {"LABEL a=1 b", "line 1: label value is required"},
        {"ENV", "line 1: env requires a key"},
        {"ENV '' x", "line 1: env requires a key"},
        {"ENV A", "line 1: env requires a value"},
        {"ENV A=1 B", "line 1: env pair requires a value"},
        {"ENV A=1 =2", "line 1: env pair requires a key"},
        {"WORKDIR", "line 1: generic instructions require arguments"},
        {"ONBUILD   \\\n", "line 1: generic instructions require arguments"},
    };
    expect_errors(cases);
}

// The column points at the first byte that cannot be read, counted in characters. In "RUN é\xc3"
// that gives column 6. The first bad byte in text order is reported, so "\0\xff" gives the NUL.
// The sv literals keep the embedded NUL, which a plain const char* conversion would stop at.
TEST(SyntaxErrors, TextThatIsNotUtf8OrHoldsNulIsRefused) {
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"FROM a\nRUN \xff", "line 2, column 5: invalid UTF-8"},
        {"RUN é\xc3", "line 1, column 6: invalid UTF-8"},
        {"RUN \xc0\xaf", "line 1, column 5: invalid UTF-8"},
        {"RUN \xed\xa0\x80", "line 1, column 5: invalid UTF-8"},
        {"RUN \xf4\x90\x80\x80", "line 1, column 5: invalid UTF-8"},
        {"FROM a\0 b"sv, "line 1, column 7: NUL byte"},
        {"\0\xff"sv, "line 1, column 1: NUL byte"},
    };
    expect_errors(cases);
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
