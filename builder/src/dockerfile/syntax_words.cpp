/*
 * Splits and unquotes instruction arguments the way a shell reads words. An Argument joins the
 * non-comment segments of a raw instruction into one text and records where each segment starts.
 * That lets an offset into the text map back to a source line and column for errors, or to pieces
 * for continued_text. The scan template classifies every character as a literal, a quote or an
 * escape. scan_words, find_unquoted_equals and unquote each give it a different callback, so all
 * three agree on what counts as quoted. unquote writes its output through PieceWriter, and
 * parse_string_array reads JSON-form lists through a SAX reader.
 */
#include "syntax_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile::syntax {

// Builds a ContinuedText from characters of an Argument taken at increasing offsets: a new
// piece starts where the source moves to another line, and the comment lines passed on the
// way are kept between the pieces.
class PieceWriter {
  public:
    explicit PieceWriter(const Argument& argument) : argument_(&argument) {}

    // Offsets must not decrease between calls, because the current span is only ever walked
    // forward.
    void append(char c, std::size_t offset);
    ContinuedText finish() && { return std::move(result_); }

  private:
    // Means nothing has been appended yet, so the first append finds its span by binary search.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const Argument* argument_;
    ContinuedText result_;
    // Index into the argument's spans of the piece now being written.
    std::size_t span_ = kNone;
};

namespace {

// One character as scan reports it, with its offset into the scanned text.
struct ScannedChar {
    enum class Kind {
        Literal,  // part of the value
        Quote,    // a quote that opens or closes
        Escape,   // an escape character that protects the next character
    };
    Kind kind = Kind::Literal;
    char c = 0;
    std::size_t offset = 0;
    bool quoted = false;  // inside quotes, or escaped
    char quote = 0;       // the quote a literal stands inside, if any
};

// Reads text[range] as a shell reads one word: single quotes keep everything; double quotes
// keep everything but an escaped quote or escape character; outside quotes the escape
// character protects the next character. Gives the offset of a quote left open.
template <typename OnChar>
std::optional<std::size_t> scan(std::string_view text, WordRange range, char escape,
                                OnChar&& on_char) {
    using Kind = ScannedChar::Kind;
    std::optional<std::size_t> open_quote;
    char quote = 0;
    auto i = range.begin;
    while (i < range.end) {
        const char c = text[i];
        const bool has_next = i + 1 < range.end;
        if (!open_quote) {
            if (c == '\'' || c == '"') {
                on_char(ScannedChar{Kind::Quote, c, i, false});
                open_quote = i;
                quote = c;
            } else if (c == escape && has_next && text[i + 1] != '$') {
                // An escape before '$' falls through as a literal, so `\$` leaves unquote
                // unchanged. An escape that is the last character of the range is also a literal.
                on_char(ScannedChar{Kind::Escape, c, i, false});
                on_char(ScannedChar{Kind::Literal, text[i + 1], i + 1, true});
                // Skips the protected character, which has already been reported.
                ++i;
            } else {
                on_char(ScannedChar{Kind::Literal, c, i, false});
            }
        } else if (c == quote) {
            // Only the same quote character closes the quote; the other kind is a literal inside,
            // as in `"it's"`.
            on_char(ScannedChar{Kind::Quote, c, i, false});
            open_quote.reset();
        } else if (quote == '"' && c == escape && has_next &&
                   (text[i + 1] == '"' || text[i + 1] == escape)) {
            // Inside double quotes, the escape protects only a double quote or another escape.
            // Before any other character, as in `"a\b"`, it stays a literal.
            on_char(ScannedChar{Kind::Escape, c, i, true});
            on_char(ScannedChar{Kind::Literal, text[i + 1], i + 1, true, quote});
            ++i;
        } else {
            // Inside single quotes, even the escape character is a literal.
            on_char(ScannedChar{Kind::Literal, c, i, true, quote});
        }
        ++i;
    }
    // Set only when the range ends while a quote is still open; the value is that quote's offset.
    return open_quote;
}

bool splits(const ScannedChar& scanned) {
    return scanned.kind == ScannedChar::Kind::Literal && !scanned.quoted && is_blank(scanned.c);
}

struct QuotedWords {
    std::vector<WordRange> words;
    std::optional<std::size_t> open_quote;
};

QuotedWords scan_words(std::string_view text, char escape) {
    QuotedWords result;
    bool in_word = false;
    result.open_quote =
        scan(text, WordRange{0, text.size()}, escape, [&](const ScannedChar& scanned) {
            if (splits(scanned)) {
                in_word = false;
                return;
            }
            if (!in_word) {
                // A word's range covers its quote and escape characters, so the raw text is kept
                // for later unquoting. `''` therefore forms a word, which unquotes to an empty
                // string.
                result.words.push_back(WordRange{scanned.offset, scanned.offset});
                in_word = true;
            }
            result.words.back().end = scanned.offset + 1;
        });
    return result;
}

using Json = nlohmann::json;

// Accepts one flat array of strings and stops at the first other event, so a deeply nested
// or huge non-array costs nothing and never builds a document. Refusing by returning false
// keeps the parser from throwing.
class StringArrayReader final : public nlohmann::json_sax<Json> {
  public:
    std::vector<std::string> strings;

    // A false return stops the parse, so any value other than strings inside one array rejects the
    // whole text.
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }

    // A NUL ("\u0000") could never reach a program as part of an argument.
    bool string(string_t& value) override {
        // A string outside the array, such as a bare top-level string, is refused.
        if (!in_array_ || value.find('\0') != string_t::npos) {
            return false;
        }
        strings.push_back(std::move(value));
        return true;
    }
    bool start_array(std::size_t) override {
        // A nested array, or an array after the first one has closed, is refused.
        if (in_array_ || done_) {
            return false;
        }
        in_array_ = true;
        return true;
    }
    bool end_array() override {
        in_array_ = false;
        done_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Returning false makes sax_parse return false instead of throwing, for malformed JSON as
        // well.
        return false;
    }

  private:
    bool in_array_ = false;
    bool done_ = false;
};

}  // namespace

// Comment segments are left out of text_ but still counted in segment indices. Segments `a `, a
// comment, and `b` give text_ `a b` and spans {0,0} and {2,2}.
Argument::Argument(const RawInstruction& instruction) : instruction_(&instruction) {
    const auto& segments = instruction.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].comment) {
            spans_.push_back(Span{text_.size(), i});
            text_ += segments[i].text;
        }
    }
}

std::size_t Argument::span_at(std::size_t offset) const {
    // The last span that starts at or before the offset holds it. In the example above, offset 2
    // finds no span starting after it, so upper_bound returns the end and the result is index 1.
    // This needs at least one span.
    const auto after = std::ranges::upper_bound(spans_, offset, {}, &Span::begin);
    return static_cast<std::size_t>(after - spans_.begin()) - 1;
}

SyntaxError Argument::error_at(std::size_t offset, std::string_view expected) const {
    return refusal_at(offset, fmt::format("expected {}", expected));
}

SyntaxError Argument::refusal_at(std::size_t offset, std::string_view message) const {
    // When there are no text segments, the error points just after the instruction word on its
    // line.
    if (spans_.empty()) {
        const auto& word = instruction_->word;
        return positioned_error(instruction_->line, instruction_->line_text,
                                word.data() + word.size(), message);
    }
    const auto& span = spans_[span_at(offset)];
    const auto& segment = instruction_->segments[span.segment];
    // An offset equal to the text size lands in the last span and points just past its segment,
    // which positioned_error allows.
    return positioned_error(segment.line, segment.line_text,
                            segment.text.data() + (offset - span.begin), message);
}

// Unlike text_, the result keeps comment segments as comment pieces. From 0 it starts at the first
// segment, even a comment. A positive offset starts inside its text segment, so the comments
// before it are dropped.
ContinuedText Argument::continued_text(std::size_t from) const {
    const auto& segments = instruction_->segments;
    std::size_t first = 0;
    std::size_t cut = 0;
    if (from > 0) {
        const auto& span = spans_[span_at(from)];
        first = span.segment;
        cut = from - span.begin;
    }
    ContinuedText result;
    for (auto i = first; i < segments.size(); ++i) {
        // Only the first segment is cut.
        const auto text = segments[i].text.substr(i == first ? cut : 0);
        if (segments[i].comment) {
            result.pieces.emplace_back(CommentPiece{std::string(text)});
        } else {
            result.pieces.emplace_back(TextPiece{std::string(text)});
        }
    }
    return result;
}

void PieceWriter::append(char c, std::size_t offset) {
    const auto& spans = argument_->spans_;
    auto span = span_;
    if (span == kNone) {
        span = argument_->span_at(offset);
    }
    // Moves past every span that starts at or before the offset. When spans share a start, the
    // last of them is taken, as span_at does.
    while (span + 1 < spans.size() && spans[span + 1].begin <= offset) {
        ++span;
    }
    if (span != span_) {
        if (span_ != kNone) {
            const auto& segments = argument_->instruction_->segments;
            // Segments lying between the previous span's segment and the new one are written in
            // order as comment pieces.
            for (auto i = spans[span_].segment + 1; i < spans[span].segment; ++i) {
                result_.pieces.emplace_back(CommentPiece{std::string(segments[i].text)});
            }
        }
        // Each change of span opens a new text piece, even when the characters are adjacent in
        // text_.
        result_.pieces.emplace_back(TextPiece{});
        span_ = span;
    }
    std::get<TextPiece>(result_.pieces.back()).text += c;
}

// Splits on blanks only, ignoring quotes and escapes; runs of blanks give no empty words.
std::vector<WordRange> split_plain(std::string_view text) {
    std::vector<WordRange> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        const auto begin = i;
        while (i < text.size() && !is_blank(text[i])) {
            ++i;
        }
        words.push_back(WordRange{begin, i});
    }
    return words;
}

std::vector<WordRange> split_shell_words(std::string_view text, char escape) {
    // A quote left open is ignored here; split_quoted is the caller that reports it.
    return scan_words(text, escape).words;
}

std::expected<std::vector<WordRange>, SyntaxError> split_quoted(const Argument& argument,
                                                                char escape) {
    const auto& text = argument.text();
    auto [words, open_quote] = scan_words(text, escape);
    if (open_quote) {
        // The message names the kind of quote left open and points at where it was opened.
        const auto expected = text[*open_quote] == '"' ? "a closing \" for the quote opened here"
                                                       : "a closing ' for the quote opened here";
        return std::unexpected(argument.error_at(*open_quote, expected));
    }
    return words;
}

// Only the first '=' that is outside quotes and not escaped counts. In `'a=b'=c` the quoted one is
// skipped and the result is offset 5.
std::optional<std::size_t> find_unquoted_equals(std::string_view text, WordRange word,
                                                char escape) {
    std::optional<std::size_t> equals;
    scan(text, word, escape, [&](const ScannedChar& scanned) {
        if (!equals && scanned.kind == ScannedChar::Kind::Literal && !scanned.quoted &&
            scanned.c == '=') {
            equals = scanned.offset;
        }
    });
    return equals;
}

ContinuedText unquote(const Argument& argument, WordRange range, char escape) {
    PieceWriter writer(argument);
    scan(argument.text(), range, escape, [&](const ScannedChar& scanned) {
        // Quote and escape characters are dropped; only literals reach the writer.
        if (scanned.kind != ScannedChar::Kind::Literal) {
            return;
        }
        // Single quotes forbid expansion: their dollars leave escaped, like "\$" outside.
        if (scanned.c == '$' && scanned.quote == '\'') {
            // With a backslash escape, `'$HOME'` is written as `\$HOME`.
            writer.append(escape, scanned.offset);
        }
        writer.append(scanned.c, scanned.offset);
    });
    return std::move(writer).finish();
}

// The first word's unquoted '=' picks between the single-pair form and the key=value form, just as
// in read_pairs of syntax_pairs.cpp.
std::expected<std::vector<RawPair>, SyntaxError> read_pairs(const Argument& argument, char escape,
                                                            const PairMessages& messages) {
    const auto& text = argument.text();
    auto words = split_quoted(argument, escape);
    if (!words) {
        return std::unexpected(std::move(words.error()));
    }
    if (words->empty()) {
        return std::unexpected(unable_to_parse(messages.missing_key));
    }
    const auto& first = words->front();
    if (!find_unquoted_equals(text, first, escape)) {
        RawPair pair{unquote(argument, first, escape).text(), {}};
        if (pair.key.empty()) {
            return std::unexpected(unable_to_parse(messages.missing_key));
        }
        if (words->size() == 1) {
            return std::unexpected(unable_to_parse(messages.missing_value));
        }
        pair.value = unquote(argument, WordRange{(*words)[1].begin, text.size()}, escape);
        return std::vector<RawPair>{std::move(pair)};
    }
    std::vector<RawPair> pairs;
    for (const auto& word : *words) {
        const auto equals = find_unquoted_equals(text, word, escape);
        if (!equals) {
            return std::unexpected(unable_to_parse(messages.pair_missing_value));
        }
        RawPair pair{unquote(argument, WordRange{word.begin, *equals}, escape).text(),
                     unquote(argument, WordRange{*equals + 1, word.end}, escape)};
        if (pair.key.empty()) {
            return std::unexpected(unable_to_parse(messages.pair_missing_key));
        }
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// Any refused or malformed input gives nullopt, while `[]` gives an empty vector, which is
// distinct from failure.
std::optional<std::vector<std::string>> parse_string_array(std::string_view text) {
    StringArrayReader reader;
    if (!Json::sax_parse(text, &reader)) {
        return std::nullopt;
    }
    return std::move(reader.strings);
}

}  // namespace kelvo::builder::dockerfile::syntax
