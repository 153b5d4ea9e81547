#pragma once
// Words of an argument: split at blanks, and for ARG, LABEL and ENV read as a shell reads them,
// with quotes and the escape character.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_argument.hpp"

namespace kelvo::builder::dockerfile::syntax {

struct WordRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Words between runs of blanks; nothing quotes a blank.
std::vector<WordRange> split_plain(std::string_view text);

// Words between runs of blanks that no quote or escape character protects; a quote left open
// runs to the end of the text.
std::vector<WordRange> split_shell_words(std::string_view text, char escape);

// As split_shell_words, but an unclosed quote is a syntax error at the quote.
std::expected<std::vector<WordRange>, SyntaxError> split_quoted(const Argument& argument,
                                                                char escape);

// The first "=" in the word that no quote or escape character protects.
std::optional<std::size_t> find_unquoted_equals(std::string_view text, WordRange word, char escape);

// The text of `range` with its quotes and escape characters removed; an escape character
// before "$" stays, for variable expansion to see, and one is added before a "$" inside single
// quotes.
ContinuedText unquote(const Argument& argument, WordRange range, char escape);

}  // namespace kelvo::builder::dockerfile::syntax
