#include "kelvo/builder/dockerfile/variables.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::builder::dockerfile {
namespace {

const StringMap kVariables = {
    {"EMPTY", ""},       {"NAME", "kelvo"},   {"STR", "foobarbaz"},
    {"PORTS", "80 443"}, {"LIST", "a\tb\nc"}, {"SPACED", " x  y "},
    {"STARRED", "a*b?"}, {"PAT", "f*b"},      {"UTF", "h\u00e9llo"},
};

std::unexpected<std::string> error(std::string message) {
    return std::unexpected(std::move(message));
}

enum class Reading { Word, Value };

struct ExpandCase {
    Reading reading;
    std::string text;
    Expanded expected;
    char escape = '\\';
};

TEST(VariablesTest, ExpandsWordsAndValues) {
    using enum Reading;
    const std::vector<ExpandCase> cases = {
        // Names are as long as they can be; unset names are empty; a lone '$' stays.
        {Word, "$NAME/${NAME}_x/$NAME_x.", "kelvo/kelvo_x/."},
        {Word, "[$NOPE${NOPE}]", "[]"},
        {Word, "$ 5 cost$ $1 ${NAME}$", "$ 5 cost$ $1 kelvo$"},
        // Set but empty differs from unset only without the ':'.
        {Word, "${EMPTY:-d}|${EMPTY-d}|${NOPE:-d}|${NOPE-d}|${NAME:-d}", "d||d|d|kelvo"},
        {Word, "${EMPTY:+a}|${EMPTY+a}|${NOPE:+a}|${NOPE+a}|${NAME:+a}", "|a|||a"},
        // Words hold references, quotes and escaped braces of their own.
        {Word, "${NOPE:-${ALSO:-$NAME}-x}", "kelvo-x"},
        {Word, "${NAME:+<${NOPE-${EMPTY:-in}}>}", "<in>"},
        {Word, "${a-b c}", "b c"},
        {Word, "${NOPE:-\"}\"}|${NOPE:-'}'}|${NOPE:-\\}}", "}|}|}"},
        // Globs, shortest and longest, from either end; replacing the first or every match.
        {Word, "${STR#f*b} ${STR##f*b} ${STR%b*} ${STR%%b*}", "arbaz az foobar foo"},
        {Word, "${STR/ba/fo} ${STR//ba/fo} ${STR//a} ${STR/x/y}",
         "fooforbaz fooforfoz foobrbz foobarbaz"},
        {Word, "${STR/b*/-} ${STR//?a/-} ${STR//*/z} ${EMPTY//*/z} ${STR//}",
         "foo- foo-r-z z z foobarbaz"},
        {Word, "[${NOPE#x}${NOPE/x/y}]", "[]"},
        // A pattern from an unquoted reference is a glob; quoted or escaped parts are literal,
        // also inside double quotes.
        {Word, "${STR#$PAT} ${STR#\"$PAT\"} \"${STR#f*b}\"", "arbaz foobarbaz arbaz"},
        {Word, "${STARRED#a*} ${STARRED#a\\*} ${STARRED#\"a*\"} ${STARRED%\\?}", "*b? b? b? a*b"},
        {Value, "${STARRED#a\\*} ${STARRED#a*}", "b? *b?"},
        // '?' is one code point, not one byte.
        {Word, "${UTF#h?} ${UTF/?/-} ${UTF//?/.} ${UTF%%?l*}", "llo -\u00e9llo ..... h"},
        // Escapes.
        {Word, "\\$NAME \\${NAME} \\\\$NAME a\\ b", "$NAME ${NAME} \\kelvo a b"},
        {Word, "`$NAME \\$NAME ``", "$NAME \\kelvo `", '`'},
        {Value, "a\\b \\$NAME \\\\$NAME", "a\\b $NAME \\$NAME"},
        // Quotes: literal in single quotes; in double quotes only '"', '$' and '\' escape.
        {Word, "'$NAME \"x\"' \"$NAME 'x'\"", "$NAME \"x\" kelvo 'x'"},
        {Word, "\"a\\\"b\\\\c\\d\\$NAME\" 'a\\'", "a\"b\\c\\d$NAME a\\"},
        {Word, "\"${NOPE:-\"a  b\"}|${NOPE:-\\}}|${NOPE:-'x'}\"", "a  b|}|'x'"},
        {Value, "\"$NAME\" '${NAME}' ${NOPE:-a b} \"x", "\"kelvo\" 'kelvo' a b \"x"},
        // Errors name the offending text.
        {Word, "${VERSION", error("missing '}' in '${VERSION'")},
        {Word, "a ${B:-${C} d", error("missing '}' in '${B:-${C} d'")},
        {Value, "x${", error("missing '}' in '${'")},
        {Word, "${}", error("bad substitution in '${}'")},
        {Word, "${1x}", error("bad substitution in '${1x}'")},
        {Word, "${A:x} ${B}", error("bad substitution in '${A:x}'")},
        {Value, "${A:?msg}", error("bad substitution in '${A:?msg}'")},
        {Word, "${NAME:-${A B}}", error("bad substitution in '${A B}'")},
        {Word, "x \"a b", error("unclosed quote in '\"a b'")},
        {Word, "${NOPE:-'}", error("unclosed quote in ''}'")},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto expand = c.reading == Word ? expand_word : expand_value;
        EXPECT_EQ(expand(c.text, kVariables, c.escape), c.expected);
    }
}

struct WordsCase {
    std::string text;
    std::expected<std::vector<std::string>, std::string> expected;
};

TEST(VariablesTest, SplitsWordsAtUnquotedBlanks) {
    using Words = std::vector<std::string>;
    const std::vector<WordsCase> cases = {
        {"80  443\t", Words{"80", "443"}},
        {"$PORTS", Words{"80", "443"}},
        {"\"$PORTS\"", Words{"80 443"}},
        {"$LIST", Words{"a", "b", "c"}},
        {"pre$SPACED\"post\"", Words{"pre", "x", "y", "post"}},
        {"x$EMPTY $EMPTY y", Words{"x", "y"}},
        {"$EMPTY", Words{}},
        {"\"\" '' \"$EMPTY\"", Words{"", "", ""}},
        {"a\\ b  c", Words{"a b", "c"}},
        {"${NOPE:-p q} ${NOPE:-\"p q\"}", Words{"p", "q", "p q"}},
        // Quotes in a word that is not used make no word.
        {"${NOPE-\"\"} ${NOPE+\"\"}", Words{""}},
        {"a \"b", error("unclosed quote in '\"b'")},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expand_words(c.text, kVariables), c.expected);
    }
}

TEST(VariablesTest, HostileTextIsRefusedOrStaysFast) {
    std::string nested;
    for (int i = 0; i < 100'000; ++i) {
        nested += "${N:-";
    }
    nested += std::string(100'000, '}');
    // The error names only the start of the text it refuses.
    EXPECT_EQ(expand_word(nested, {}),
              error("references nested too deeply in '" + nested.substr(0, 64) + "...'"));

    const StringMap variables = {{"A", std::string(1000, 'a')}, {"L", std::string(200'000, 'a')}};
    // The inner replacement gives a million bytes, the outer would give a billion.
    EXPECT_EQ(expand_value("${A//?/${A//?/$A}}", variables),
              error("'${A//?/${A//?/$A}}' expands to more than 1048576 bytes"));
    // A star before a character that never comes must not rescan the value from every start.
    EXPECT_EQ(expand_value("${L//*b/c}", variables), variables.at("L"));
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
