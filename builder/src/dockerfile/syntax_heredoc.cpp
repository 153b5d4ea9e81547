/*
 * Finds the shell words that open heredocs and decides which later line closes each.
 * `find_heredoc_markers` keeps words starting with "<<" but not "<<<", notes an optional "-", and
 * hands the rest to `read_delimiter`. That function strips quotes and escapes to build the
 * delimiter and records whether any quoting was seen. `ends_heredoc` and `Heredoc::content` both
 * drop leading tabs only when the marker had "-".
 */
#include "syntax_heredoc.hpp"

#include <optional>

namespace kelvo::builder::dockerfile::syntax {
namespace {

constexpr std::string_view kOperators = "<>|&;()";

std::string_view without_leading_tabs(std::string_view line) {
    const auto first = line.find_first_not_of('\t');
    // A line made only of tabs gives an empty view; without this branch, substr(npos) would throw.
    return first == std::string_view::npos ? std::string_view{} : line.substr(first);
}

// The delimiter of a marker whose text after "<<" or "<<-" is `text`.
std::optional<HeredocMarker> read_delimiter(std::string_view text, char escape) {
    HeredocMarker marker;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool has_next = i + 1 < text.size();
        if (quote == 0) {
            // An operator outside quotes ends the delimiter, so for "<<EOF;" the text "EOF;"
            // yields "EOF".
            if (kOperators.find(c) != std::string_view::npos) {
                break;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                marker.quoted = true;
            } else if (c == escape && has_next) {
                marker.quoted = true;
                marker.delimiter += text[++i];
            } else {
                marker.delimiter += c;
            }
        } else if (c == quote) {
            quote = 0;
        } else if (quote == '"' && c == escape && has_next &&
                   (text[i + 1] == '"' || text[i + 1] == escape)) {
            marker.delimiter += text[++i];
        } else {
            marker.delimiter += c;
        }
    }
    // An empty result, as from "<<''" or "<<;", means the word opens no heredoc.
    if (marker.delimiter.empty()) {
        return std::nullopt;
    }
    return marker;
}

}  // namespace

std::string Heredoc::content() const {
    std::string body;
    for (const auto& line : lines) {
        // Every body line gets a "\n", the last one included, so the lines "a" and "b" give
        // "a\nb\n".
        body += strip_tabs ? without_leading_tabs(line) : std::string_view(line);
        body += '\n';
    }
    return body;
}

std::vector<HeredocMarker> find_heredoc_markers(const Argument& argument, char escape) {
    const std::string_view text = argument.text();
    std::vector<HeredocMarker> markers;
    for (const auto& word : split_shell_words(text, escape)) {
        auto rest = text.substr(word.begin, word.end - word.begin);
        // Words where "<<" is not at the start, and here-strings such as "<<<word", are skipped.
        if (!rest.starts_with("<<") || rest.starts_with("<<<")) {
            continue;
        }
        rest.remove_prefix(2);
        const bool strip_tabs = rest.starts_with('-');
        if (strip_tabs) {
            rest.remove_prefix(1);
        }
        if (auto marker = read_delimiter(rest, escape)) {
            marker->word = word;
            marker->strip_tabs = strip_tabs;
            markers.push_back(std::move(*marker));
        }
    }
    return markers;
}

bool ends_heredoc(std::string_view line, const HeredocMarker& marker) {
    // With "-", the line's leading tabs are ignored, so "\t\tEOF" ends a "<<-EOF" heredoc but not
    // a "<<EOF" one.
    return (marker.strip_tabs ? without_leading_tabs(line) : line) == marker.delimiter;
}

}  // namespace kelvo::builder::dockerfile::syntax
