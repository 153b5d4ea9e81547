/*
 * Turns Dockerfile text into a `Source`: parser directives, the escape character, and raw
 * instructions whose argument pieces are views into the text. `read_lines` refuses ill-formed
 * UTF-8 and NUL bytes, drops a leading byte-order mark, then runs a `Splitter` that pulls lines
 * one at a time from `Lines`. Directives are read only from the first lines, before any
 * instruction or ordinary comment. Each instruction then gathers its continued lines, and its
 * heredoc bodies are taken from the lines right after it, in marker order. Since everything is a
 * view, the text must outlive the returned `Source`.
 */
#include "syntax_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ranges>
#include <string>
#include <utility>

#include "kelvo/platform/utf8.hpp"
#include "syntax_text.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// Offset of the first byte of the first ill-formed sequence.
std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = platform::decode_utf8(text.substr(offset));
        if (!decoded.valid) {
            return offset;
        }
        offset += decoded.length;
    }
    return std::nullopt;
}

// `what` at byte `offset` of the whole text.
SyntaxError read_error(std::string_view text, std::size_t offset, std::string_view what) {
    const auto before = text.substr(0, offset);
    const auto line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1;
    const auto line_start =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    // The whole line's text and a pointer into the full text are passed, so `positioned_error` can
    // turn the pointer back into an offset within that line.
    return positioned_error(line, text.substr(line_start), text.data() + offset, what);
}

// Refuses text that is not UTF-8 or holds a NUL byte, where it is.
std::optional<SyntaxError> check_readable(std::string_view text) {
    const auto nul = text.find('\0');
    // Only the bytes before the first NUL are checked for UTF-8, so ill-formed bytes before a NUL
    // are reported ahead of the NUL itself.
    const auto invalid = find_invalid_utf8(text.substr(0, nul));
    if (invalid) {
        return read_error(text, *invalid, "invalid UTF-8");
    }
    if (nul != std::string_view::npos) {
        return read_error(text, nul, "NUL byte");
    }
    return std::nullopt;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Line {
    std::string_view text;  // without "\n" or "\r\n"
    // One-based, counting every physical line: blank, comment and heredoc body lines included.
    std::size_t number = 0;
};

class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    std::optional<Line> next() {
        // Text ending in "\n" yields no extra empty line: after "a\n" the position is 2, equal to
        // the size, so reading stops.
        if (position_ >= text_.size()) {
            return std::nullopt;
        }
        auto end = text_.find('\n', position_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        auto line = text_.substr(position_, end - position_);
        // One "\r" before the break is dropped, so "\r\n" and "\n" endings give the same text.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // When the last line has no break this goes one past the size, which the check above
        // treats as the end.
        position_ = end + 1;
        return Line{line, ++number_};
    }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t number_ = 0;
};

bool is_ascii_alnum(char c) {
    // The cast keeps bytes above 0x7F from reaching isalnum as negative values, which it does not
    // accept.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

struct DirectiveLine {
    std::string_view name;
    std::string_view value;
};

// "# name = value": a letter, then letters or digits, "=", a value that is not empty.
std::optional<DirectiveLine> match_directive(std::string_view line) {
    auto rest = trim_leading_blanks(line);
    if (rest.empty() || rest.front() != '#') {
        return std::nullopt;
    }
    rest = trim_leading_blanks(rest.substr(1));
    if (rest.empty() || !is_ascii_letter(rest.front())) {
        return std::nullopt;
    }
    // The name runs to the first byte that is not an ASCII letter or digit. In "#  escape = `" it
    // is "escape", and blanks may stand after '#', around '=' and around the value.
    const auto name_end = std::ranges::find_if_not(rest, is_ascii_alnum) - rest.begin();
    const auto name = rest.substr(0, static_cast<std::size_t>(name_end));
    rest = trim_leading_blanks(rest.substr(name.size()));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    // The value keeps inner blanks but loses those at either end; an empty value makes the line an
    // ordinary comment.
    const auto value = trim_trailing_blanks(trim_leading_blanks(rest.substr(1)));
    if (value.empty()) {
        return std::nullopt;
    }
    return DirectiveLine{name, value};
}

bool is_known_directive(std::string_view lower_name) {
    // Expects a lower-cased name; any other "# x = y" line is a comment.
    return lower_name == "escape" || lower_name == "syntax" || lower_name == "check";
}

struct Continuation {
    std::string_view content;  // without the escape character that continues the line
    bool continues = false;
};

// A line whose last character, blanks aside, is the escape character goes on at the next line.
Continuation split_continuation(std::string_view line, char escape) {
    const auto trimmed = trim_trailing_blanks(line);
    if (!trimmed.empty() && trimmed.back() == escape) {
        return {trimmed.substr(0, trimmed.size() - 1), true};
    }
    return {trimmed, false};
}

struct HeredocMarker {
    WordRange word;  // in the argument text
    std::string delimiter;
    bool quoted = false;
    bool strip_tabs = false;
};

constexpr std::string_view kOperators = "<>|&;()";

std::string_view without_leading_tabs(std::string_view line) {
    const auto first = line.find_first_not_of('\t');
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
    if (marker.delimiter.empty()) {
        return std::nullopt;
    }
    return marker;
}

// The words of the argument that open a heredoc, in order: "<<" (but not "<<<"), an optional
// "-", then a delimiter that is not empty. As in a shell, the delimiter ends at the first
// unquoted "<", ">", "|", "&", ";", "(" or ")", and quoting any part of it keeps the body from
// being expanded. Words are split as a shell splits them, so a quoted "<<" opens nothing.
std::vector<HeredocMarker> find_heredoc_markers(const Argument& argument, char escape) {
    const std::string_view text = argument.text();
    std::vector<HeredocMarker> markers;
    for (const auto& word : split_shell_words(text, escape)) {
        auto rest = text.substr(word.begin, word.end - word.begin);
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

// Whether `line` is the one that ends the heredoc `marker` opened.
bool ends_heredoc(std::string_view line, const HeredocMarker& marker) {
    return (marker.strip_tabs ? without_leading_tabs(line) : line) == marker.delimiter;
}

bool reads_heredocs(std::string_view word) {
    // Compared in upper case, so "run" and "Run" also take heredocs.
    const auto keyword = ascii_upper(word);
    return keyword == "RUN" || keyword == "COPY" || keyword == "ADD";
}

class Splitter {
  public:
    explicit Splitter(std::string_view text) : lines_(text) {}

    std::expected<Source, SyntaxError> run() {
        auto line = lines_.next();
        // Stops at the first line not of the form "# name = value" and leaves that line in `line`,
        // so the instruction loop below starts with it.
        for (; line; line = lines_.next()) {
            const auto directive = match_directive(line->text);
            if (!directive) {
                break;
            }
            auto name = ascii_lower(directive->name);
            if (!is_known_directive(name)) {
                // An unknown directive is a comment, and directives end at the first comment.
                line = lines_.next();
                break;
            }
            if (auto error = add_directive(*line, std::move(name), directive->value)) {
                return std::unexpected(std::move(*error));
            }
        }
        // Blank and comment lines between instructions are skipped. `read_instruction` and
        // `read_heredocs` pull their own lines from `lines_`, so this loop resumes after the
        // continuation lines and heredoc bodies.
        for (; line; line = lines_.next()) {
            const auto body = trim_leading_blanks(line->text);
            if (body.empty() || body.front() == '#') {
                continue;
            }
            auto instruction = read_instruction(*line, body);
            if (!instruction) {
                return std::unexpected(std::move(instruction.error()));
            }
            if (auto error = read_heredocs(*instruction)) {
                return std::unexpected(std::move(*error));
            }
            source_.instructions.push_back(std::move(*instruction));
        }
        return std::move(source_);
    }

  private:
    std::optional<SyntaxError> add_directive(const Line& line, std::string name,
                                             std::string_view value) {
        // Names were lowered before this call, so "ESCAPE" after "escape" counts as repeated, and
        // the error points at the line's first non-blank character.
        const bool repeated = std::ranges::any_of(
            source_.directives, [&](const Directive& seen) { return seen.name == name; });
        if (repeated) {
            return syntax_error(line.number, line.text, trim_leading_blanks(line.text).data(),
                                fmt::format("the '{}' directive only once", name));
        }
        if (name == "escape") {
            // Only exactly "\" or "`" is accepted. Directives all precede the instructions, so the
            // new escape applies to every instruction.
            if (value != "\\" && value != "`") {
                return syntax_error(line.number, line.text, value.data(),
                                    "'\\' or '`' as the escape character");
            }
            source_.escape = value.front();
        }
        source_.directives.push_back(Directive{std::move(name), std::string(value)});
        return std::nullopt;
    }

    std::expected<RawInstruction, SyntaxError> read_instruction(const Line& line,
                                                                std::string_view body) {
        auto [content, continues] = split_continuation(body, source_.escape);
        // The instruction word is the run of ASCII letters at the start, so "RUN1 x" fails the
        // blank check below with the column pointing at "1".
        const auto word_length = static_cast<std::size_t>(
            std::ranges::find_if_not(content, is_ascii_letter) - content.begin());
        if (word_length == 0) {
            return std::unexpected(
                syntax_error(line.number, line.text, body.data(), "an instruction word"));
        }
        if (word_length < content.size() && !is_blank(content[word_length])) {
            return std::unexpected(syntax_error(line.number, line.text,
                                                content.data() + word_length,
                                                "a blank after the instruction word"));
        }
        RawInstruction instruction{line.number, line.text, content.substr(0, word_length), {}, {}};
        // The first segment starts right after the word, usually with a blank that `trim_argument`
        // removes; it may even be empty.
        instruction.segments.push_back(
            Segment{content.substr(word_length), line.text, line.number, false});
        while (continues) {
            const auto next = lines_.next();
            if (!next) {
                // The end of the text ends the instruction even when its last line asked to
                // continue.
                break;
            }
            const auto next_body = trim_leading_blanks(next->text);
            // Blank lines inside a continuation are skipped without ending it, and comment lines
            // are kept as comment segments. So "RUN a \", "# note", "b" is one instruction with
            // the comment kept apart.
            if (next_body.empty()) {
                continue;
            }
            if (next_body.front() == '#') {
                instruction.segments.push_back(Segment{next_body, next->text, next->number, true});
                continue;
            }
            // The whole line is used, not `next_body`, so inner lines keep their leading blanks;
            // `trim_argument` only trims the ends of the whole argument.
            const auto continued = split_continuation(next->text, source_.escape);
            instruction.segments.push_back(
                Segment{continued.content, next->text, next->number, false});
            continues = continued.continues;
        }
        // Trims the blanks at both ends of the whole argument, then removes the segments left
        // empty, such as an empty first segment.
        trim_argument(instruction.segments);
        return instruction;
    }

    // The bodies follow the instruction's last line, in the order of their markers.
    std::optional<SyntaxError> read_heredocs(RawInstruction& instruction) {
        const Argument argument(instruction);
        const auto markers = find_heredoc_markers(argument, source_.escape);
        // Markers are looked for in every instruction, and one in any instruction other than RUN,
        // COPY or ADD is refused at the first marker.
        if (!markers.empty() && !reads_heredocs(instruction.word)) {
            return argument.refusal_at(markers.front().word.begin,
                                       "only RUN, COPY and ADD take a heredoc");
        }
        for (const auto& marker : markers) {
            const auto& word = marker.word;
            RawHeredoc raw{word.begin, word.end,
                           Heredoc{argument.text().substr(word.begin, word.end - word.begin),
                                   marker.delimiter,
                                   marker.quoted,
                                   marker.strip_tabs,
                                   {},
                                   {}}};
            // Body lines start right after the instruction's last line, or after the previous
            // heredoc's terminator, so several heredocs opened on one line are read back to back.
            auto line = lines_.next();
            for (; line && !ends_heredoc(line->text, marker); line = lines_.next()) {
                raw.heredoc.lines.emplace_back(line->text);
            }
            // Running out of text before the delimiter line is an error pointing at the marker
            // word.
            if (!line) {
                return argument.error_at(
                    word.begin, fmt::format("a line \"{}\" to end the heredoc", marker.delimiter));
            }
            // The terminator line is kept as written, tabs included, while `content` rebuilds the
            // body without it.
            raw.heredoc.terminator = line->text;
            instruction.heredocs.push_back(std::move(raw));
        }
        return std::nullopt;
    }

    Lines lines_;
    Source source_;
};

}  // namespace

std::string Heredoc::content() const {
    std::string body;
    for (const auto& line : lines) {
        body += strip_tabs ? without_leading_tabs(line) : std::string_view(line);
        body += '\n';
    }
    return body;
}

void trim_argument(std::vector<Segment>& segments) {
    // Skipping comment segments and stopping at the first segment left with text means only the
    // argument's ends lose blanks: segments " a " and " b " become "a " and " b".
    for (auto& segment : segments) {
        if (segment.comment) {
            continue;
        }
        segment.text = trim_leading_blanks(segment.text);
        if (!segment.text.empty()) {
            break;
        }
    }
    for (auto& segment : segments | std::views::reverse) {
        if (segment.comment) {
            continue;
        }
        segment.text = trim_trailing_blanks(segment.text);
        if (!segment.text.empty()) {
            break;
        }
    }
    // Segments emptied by trimming are removed here, and comment segments start with '#' so they
    // are never removed.
    std::erase_if(segments, [](const Segment& segment) { return segment.text.empty(); });
}

std::expected<Source, SyntaxError> read_lines(std::string_view text) {
    if (auto error = check_readable(text)) {
        return std::unexpected(std::move(*error));
    }
    // The mark is removed only after the check, which reads the whole text including it.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return Splitter(text).run();
}

}  // namespace kelvo::builder::dockerfile::syntax
