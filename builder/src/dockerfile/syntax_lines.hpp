#pragma once
// The first stage of reading: Dockerfile text into its parser directives and raw instructions.
// Lines are split, continuations joined and comments set apart; an instruction is its word and
// the pieces of its argument, still views into the text, with the bodies of its heredocs.

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax {

// One physical line's share of an instruction's argument, or a comment line inside it.
struct Segment {
    std::string_view text;       // inside line_text; never empty
    std::string_view line_text;  // the whole line, without its line break
    std::size_t line = 0;
    bool comment = false;
};

// A heredoc and where its marker stands in the argument text.
struct RawHeredoc {
    std::size_t begin = 0;
    std::size_t end = 0;
    Heredoc heredoc;
};

struct RawInstruction {
    std::size_t line = 0;
    std::string_view line_text;
    std::string_view word;  // inside line_text: ASCII letters only
    // Continuations resolved: escape characters and line breaks gone, no blanks at either
    // end of the whole argument.
    std::vector<Segment> segments;
    std::vector<RawHeredoc> heredocs;  // only for RUN, COPY and ADD
};

// Removes the blanks at the two ends of the whole argument, even across continued lines, and
// the pieces left empty.
void trim_argument(std::vector<Segment>& segments);

struct Source {
    std::vector<Directive> directives;
    char escape = '\\';
    std::vector<RawInstruction> instructions;
};

// Refuses text that is not UTF-8 or holds a NUL byte, where it is. The instructions are views
// into `text`.
std::expected<Source, SyntaxError> read_lines(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
