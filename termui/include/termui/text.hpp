#pragma once
// Styled text: a Span is one run of one style, a Line a row of spans, a Text a list of lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/style.hpp"

namespace termui {

enum class Alignment { Left, Center, Right };

struct Span {
    std::string content;
    Style style;

    Span() = default;
    Span(std::string content, Style style = {}) : content(std::move(content)), style(style) {}
    Span(const char* content, Style style = {}) : content(content), style(style) {}

    [[nodiscard]] std::size_t width() const;

    bool operator==(const Span&) const = default;
};

struct Line {
    std::vector<Span> spans;
    // Laid under every span's own style.
    Style style;
    // Overrides the alignment of the paragraph that draws the line.
    std::optional<Alignment> alignment;

    Line() = default;
    Line(std::vector<Span> spans, Style style = {}) : spans(std::move(spans)), style(style) {}
    // One span in the line's style.
    Line(std::string content, Style style = {}) : style(style) {
        spans.emplace_back(std::move(content));
    }
    Line(const char* content, Style style = {}) : Line(std::string(content), style) {}
    Line(Span span) { spans.push_back(std::move(span)); }

    [[nodiscard]] std::size_t width() const;

    bool operator==(const Line&) const = default;
};

struct Text {
    std::vector<Line> lines;
    // Laid under every line's own style.
    Style style;

    Text() = default;
    Text(std::vector<Line> lines, Style style = {}) : lines(std::move(lines)), style(style) {}
    // One line per '\n'-separated piece; a '\r' before the '\n' is dropped, and a final
    // '\n' ends the last line rather than starting an empty one. "" is no line at all.
    Text(std::string_view content, Style style = {});
    Text(const char* content, Style style = {}) : Text(std::string_view(content), style) {}
    Text(Line line) { lines.push_back(std::move(line)); }

    bool operator==(const Text&) const = default;
};

// The first `count` lines of `text`, each with its line feed: a long text drawn into a few
// rows need not be split further than what can show.
std::string_view first_lines(std::string_view text, std::size_t count);

}  // namespace termui
