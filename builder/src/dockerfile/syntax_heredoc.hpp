#pragma once
// Here-documents: the words that open them, and the line that ends each.

#include <string>
#include <string_view>
#include <vector>

#include "syntax_argument.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile::syntax {

struct HeredocMarker {
    WordRange word;  // in the argument text
    std::string delimiter;
    bool quoted = false;
    bool strip_tabs = false;
};

// The words of the argument that open a heredoc, in order: "<<" (but not "<<<"), an optional
// "-", then a delimiter that is not empty. As in a shell, the delimiter ends at the first
// unquoted "<", ">", "|", "&", ";", "(" or ")", and quoting any part of it keeps the body from
// being expanded. Words are split as a shell splits them, so a quoted "<<" opens nothing.
std::vector<HeredocMarker> find_heredoc_markers(const Argument& argument, char escape);

// Whether `line` is the one that ends the heredoc `marker` opened.
bool ends_heredoc(std::string_view line, const HeredocMarker& marker);

}  // namespace kelvo::builder::dockerfile::syntax
