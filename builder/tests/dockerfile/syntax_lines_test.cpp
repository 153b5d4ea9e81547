// How the reader turns lines into instructions: continuations, comments, blanks, directives.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_render.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

using testing::render;

// Named table row; the name is printed on failure because many inputs look alike.
struct Case {
    std::string_view name;
    std::string_view input;
    std::string_view expected;
};

// Turns a failed read into text starting with 'error: ', so an error compares like any rendered
// document instead of aborting the loop.
std::string read_rendered(std::string_view input) {
    const auto document = read(input);
    return document ? render(*document) : "error: " + document.error().message;
}

TEST(SyntaxLines, ContinuationsCommentsAndBlanks) {
    const Case cases[] = {
        {"a continued line keeps its leading blanks and adds nothing", "RUN a \\\n    b",
         R"(1: RUN shell["a ", "    b"])"},
        {"a comment line inside a continuation is kept as a comment piece",
         "RUN echo hello \\\n# comment\nworld",
         R"(1: RUN shell["echo hello ", {# comment}, "world"])"},
        {"empty and blank lines inside a continuation are skipped", "RUN a \\\n\n   \n b\nUSER x",
         "1: RUN shell[\"a \", \" b\"]\n5: USER [\"x\"]"},
        {"blanks after the escape character still continue", "RUN a \\ \t\nb",
         R"(1: RUN shell["a ", "b"])"},
        {"the last escape character continues even after another one",
         "COPY testfile.txt c:\\\\\nRUN dir c:\\",
         R"(1: COPY ["testfile.txt", "c:\\RUN", "dir", "c:"])"},
        {"an escape character elsewhere in RUN is kept", "RUN printf 'a\\tb' \\\\ x",
         R"(1: RUN shell["printf 'a\\tb' \\\\ x"])"},
        {"a continuation at the end of the text ends the instruction", "RUN a \\",
         R"(1: RUN shell["a"])"},
        {"a continuation into a trailing comment ends the instruction", "RUN a \\\n# done",
         R"(1: RUN shell["a", {# done}])"},
        {"the argument loses its blanks at both ends, across lines", "RUN \\\n   npm ci   ",
         R"(1: RUN shell["npm ci"])"},
        {"a continuation right after the word", "RUN\\\n echo", R"(1: RUN shell["echo"])"},
        {"CRLF line ends", "FROM x\r\nRUN a \\\r\n  b\r\n",
         "1: FROM \"x\"\n2: RUN shell[\"a \", \"  b\"]"},
        {"blanks before instructions and comments are ignored", "   # c\n  FROM x\n\tRUN y",
         "2: FROM \"x\"\n3: RUN shell[\"y\"]"},
        {"a # after the start of a line is text", "RUN echo 'we are # of' # not a comment",
         R"(1: RUN shell["echo 'we are # of' # not a comment"])"},
        {"instruction words in any letter case", "from x as Y\nrun a\nCmd b\nworkdir /app",
         "1: FROM \"x\" AS \"Y\"\n2: RUN shell[\"a\"]\n3: CMD shell[\"b\"]\n4: workdir [\"/app\"]"},
        {"the line of a node is where it starts", "\n\nRUN a \\\n b\nCMD c",
         "3: RUN shell[\"a \", \" b\"]\n5: CMD shell[\"c\"]"},
        {"a leading byte order mark is dropped",
         "\xEF\xBB\xBF"
         "FROM a",
         R"(1: FROM "a")"},
        {"no instructions at all", "\n# only a comment\n\n", ""},
    };
    // EXPECT rather than ASSERT, so every case is checked and reported by its name.
    for (const auto& c : cases) {
        EXPECT_EQ(read_rendered(c.input), c.expected) << c.name;
    }
}

// directives is the expected render_directives text and nodes the expected render text; an empty
// string means none.
struct DirectiveCase {
    std::string_view name;
    std::string_view input;
    std::string_view directives;  // name=value, comma-separated
    std::string_view nodes;
};

// Joins directives as name=value with commas in document order. The first item gets no comma
// because out is still empty.
std::string render_directives(const Document& document) {
    std::string out;
    for (const auto& directive : document.directives) {
        out += (out.empty() ? "" : ",") + directive.name + "=" + directive.value;
    }
    return out;
}

// Directives are read only from the first lines, before any comment, blank line or instruction. An
// unknown name, or a name without a value, ends the block, and later directive-like lines are
// plain comments. A directive never continues, even when it sets escape to a backslash. Names
// match in any case, and blanks around name and value are trimmed.
TEST(SyntaxLines, ParserDirectives) {
    const DirectiveCase cases[] = {
        {"directives at the top", "# syntax=docker/dockerfile:1\n# check=skip=all\nFROM x",
         "syntax=docker/dockerfile:1,check=skip=all", R"(3: FROM "x")"},
        {"the escape directive changes the continuation character",
         "# escape=`\nRUN dir c:\\ `\n  /w", "escape=`", R"(2: RUN shell["dir c:\\ ", "  /w"])"},
        {"names in any case, blanks around the parts", "#\t EsCaPe = ` \nRUN a `\n b", "escape=`",
         R"(2: RUN shell["a ", " b"])"},
        {"a directive never continues", "# escape=\\\nFROM x", "escape=\\", R"(2: FROM "x")"},
        {"after a comment a directive is a comment", "# about\n# escape=`\nRUN a `\nUSER b", "",
         "3: RUN shell[\"a `\"]\n4: USER [\"b\"]"},
        {"after an empty line a directive is a comment", "\n# escape=`\nRUN a `", "",
         R"(3: RUN shell["a `"])"},
        {"an unknown directive is a comment that ends the directives",
         "# unknowndirective=value\n# syntax=value\nFROM x", "", R"(3: FROM "x")"},
        {"after an instruction a directive is a comment", "FROM x\n# escape=`\nRUN a `", "",
         "1: FROM \"x\"\n3: RUN shell[\"a `\"]"},
        {"a directive without a value is a comment", "# escape=\n# syntax=x\nFROM x", "",
         R"(3: FROM "x")"},
    };
    for (const auto& c : cases) {
        const auto document = read(c.input);
        ASSERT_TRUE(document) << c.name << ": " << document.error().message;
        EXPECT_EQ(render_directives(*document), c.directives) << c.name;
        EXPECT_EQ(render(*document), c.nodes) << c.name;
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile::syntax
