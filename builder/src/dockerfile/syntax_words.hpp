#pragma once
// The second stage of reading: an instruction's argument as one text, and the words, quoted
// key=value pairs and JSON arrays of strings in it. ARG, LABEL and ENV read quotes and the
// escape character as a shell does; every other instruction splits at blanks.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_lines.hpp"

namespace kelvo::builder::dockerfile::syntax {

class Argument {
  public:
    // `instruction` must outlive the Argument.
    explicit Argument(const RawInstruction& instruction);

    // The text pieces joined, comment lines left out.
    const std::string& text() const { return text_; }

    // A syntax error at byte `offset` of text(); text().size() points just past the end.
    SyntaxError error_at(std::size_t offset, std::string_view expected) const;
    // As error_at, with `message` in place of "expected …".
    SyntaxError refusal_at(std::size_t offset, std::string_view message) const;

    // The pieces as written from byte `from` of text() on, comment lines included.
    ContinuedText continued_text(std::size_t from = 0) const;

  private:
    friend class PieceWriter;

    struct Span {
        std::size_t begin = 0;    // in text_
        std::size_t segment = 0;  // in the instruction's segments
    };

    // The span that holds byte `offset` of text_; spans_ must not be empty.
    std::size_t span_at(std::size_t offset) const;

    const RawInstruction* instruction_;
    std::string text_;
    std::vector<Span> spans_;  // one per text segment, in order
};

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

// The messages of LABEL or ENV.
struct PairMessages {
    std::string_view missing_key;
    std::string_view missing_value;
    std::string_view pair_missing_key;
    std::string_view pair_missing_value;
};

struct RawPair {
    std::string key;
    ContinuedText value;
};

// "key=value …", or the older "key value with blanks" for a single pair.
std::expected<std::vector<RawPair>, SyntaxError> read_pairs(const Argument& argument, char escape,
                                                            const PairMessages& messages);

// The strings, when `text` is one JSON array of strings (blanks around it allowed) none of
// which holds a NUL character; nothing otherwise.
std::optional<std::vector<std::string>> parse_string_array(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
