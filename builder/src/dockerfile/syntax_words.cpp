#include "syntax_words.hpp"

#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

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
                on_char(ScannedChar{Kind::Escape, c, i, false});
                on_char(ScannedChar{Kind::Literal, text[i + 1], i + 1, true});
                ++i;
            } else {
                on_char(ScannedChar{Kind::Literal, c, i, false});
            }
        } else if (c == quote) {
            on_char(ScannedChar{Kind::Quote, c, i, false});
            open_quote.reset();
        } else if (quote == '"' && c == escape && has_next &&
                   (text[i + 1] == '"' || text[i + 1] == escape)) {
            on_char(ScannedChar{Kind::Escape, c, i, true});
            on_char(ScannedChar{Kind::Literal, text[i + 1], i + 1, true, quote});
            ++i;
        } else {
            on_char(ScannedChar{Kind::Literal, c, i, true, quote});
        }
        ++i;
    }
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
                result.words.push_back(WordRange{scanned.offset, scanned.offset});
                in_word = true;
            }
            result.words.back().end = scanned.offset + 1;
        });
    return result;
}

}  // namespace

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
    return scan_words(text, escape).words;
}

std::expected<std::vector<WordRange>, SyntaxError> split_quoted(const Argument& argument,
                                                                char escape) {
    const auto& text = argument.text();
    auto [words, open_quote] = scan_words(text, escape);
    if (open_quote) {
        const auto expected = text[*open_quote] == '"' ? "a closing \" for the quote opened here"
                                                       : "a closing ' for the quote opened here";
        return std::unexpected(argument.error_at(*open_quote, expected));
    }
    return words;
}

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
        if (scanned.kind != ScannedChar::Kind::Literal) {
            return;
        }
        // Single quotes forbid expansion: their dollars leave escaped, like "\$" outside.
        if (scanned.c == '$' && scanned.quote == '\'') {
            writer.append(escape, scanned.offset);
        }
        writer.append(scanned.c, scanned.offset);
    });
    return std::move(writer).finish();
}

}  // namespace kelvo::builder::dockerfile::syntax
