// Heredocs: which words open one, and which lines belong to it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_render.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// name labels the case in failure output. expected is the rendered document.
struct Case {
    std::string_view name;
    std::string_view input;
    std::string_view expected;
};

TEST(SyntaxHeredoc, MarkersAndBodies) {
    const Case cases[] = {
        {"body lines are taken as written, whatever they look like",
         "RUN <<EOF\necho a\n\n  # not a comment\nFROM x \\\nEOF\nCMD y",
         "1: RUN shell[\"<<EOF\"] <<\"EOF\" [\"echo a\", \"\", \"  # not a comment\", "
         "\"FROM x \\\\\"] \"EOF\"\n7: CMD shell[\"y\"]"},
        {"the terminator must be the whole line", "RUN <<EOF\n EOF\nEOF \nEOFX\nEOF",
         R"(1: RUN shell["<<EOF"] <<"EOF" [" EOF", "EOF ", "EOFX"] "EOF")"},
        {"<<- lets tabs, and only tabs, stand before the terminator",
         "RUN <<-EOF\n\tx\n  EOF\n\t\tEOF",
         R"(1: RUN shell["<<-EOF"] <<-"EOF" ["\tx", "  EOF"] "\t\tEOF")"},
        {"quoting any part of the delimiter",
         "COPY <<\"A\" <<'B' <<C\\D <<E'F' /d\na\nA\nB\nCD\nEF",
         R"(1: COPY ["/d"] <<"A" quoted ["a"] "A" <<"B" quoted [] "B" <<"CD" quoted [] "CD" <<"EF" quoted [] "EF")"},
        {"several heredocs take their lines in order, after the last continued line",
         "RUN <<A cat > a && \\\n  <<B cat > b\n1\nA\n2\nB",
         R"(1: RUN shell["<<A cat > a && ", "  <<B cat > b"] <<"A" ["1"] "A" <<"B" ["2"] "B")"},
        {"the delimiter ends before a redirection", "RUN cat <<EOF>/out\nx\nEOF",
         R"(1: RUN shell["cat <<EOF>/out"] <<"EOF" ["x"] "EOF")"},
        {"COPY and ADD leave markers out of their paths",
         "ADD --chown=1 <<a.txt b.txt <<c.txt /dir/\nA\na.txt\nC\nc.txt",
         R"(1: ADD --chown="1" ["b.txt", "/dir/"] <<"a.txt" ["A"] "a.txt" <<"c.txt" ["C"] "c.txt")"},
        {"CRLF line ends", "RUN <<EOF\r\nx\r\nEOF\r\nUSER u",
         "1: RUN shell[\"<<EOF\"] <<\"EOF\" [\"x\"] \"EOF\"\n4: USER [\"u\"]"},
        {"no heredoc: quoted, inside a word, a here-string, or no delimiter",
         "RUN echo \"<<A\" '<<B' x<<C $((1<<2)) <<<here << D <<- <<>x",
         R"(1: RUN shell["echo \"<<A\" '<<B' x<<C $((1<<2)) <<<here << D <<- <<>x"])"},
        {"an exec form has none", "RUN [\"cat\", \"<<EOF\"]\nUSER u",
         "1: RUN exec[\"cat\", \"<<EOF\"]\n2: USER [\"u\"]"},
    };
    // Asserted, because render dereferences the document. The first input that does not read ends
    // the whole test.
    for (const auto& c : cases) {
        const auto document = read(c.input);
        ASSERT_TRUE(document) << c.name << "\n" << document.error().message;
        EXPECT_EQ(testing::render(*document), c.expected) << c.name;
    }
}

TEST(SyntaxHeredoc, ContentDropsLeadingTabsOnlyForTheDashForm) {
    Heredoc heredoc{"<<-EOF", "EOF", false, true, {"\t\tindented", " \tkept", ""}, "\tEOF"};
    // Each line gets a newline, so the final empty line ends the content in "\n\n". Only the tabs
    // at the very start of a line are dropped. " \tkept" keeps its tab because a blank comes
    // first.
    EXPECT_EQ(heredoc.content(), "indented\n \tkept\n\n");
    heredoc.strip_tabs = false;
    EXPECT_EQ(heredoc.content(), "\t\tindented\n \tkept\n\n");
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
