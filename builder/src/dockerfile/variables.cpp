#include "kelvo/builder/dockerfile/variables.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// Real Dockerfiles nest references two or three deep; deeper text is refused before it can
// exhaust the stack.
constexpr std::size_t kMaxDepth = 32;

// The most that references may produce in one call. ${A//?/$A} squares the length of A, and
// nesting such forms, or chaining them through ENV lines, would otherwise grow without bound.
constexpr std::size_t kMaxProduced = std::size_t{1} << 20;

// Errors name the offending text, but only the start of a long one.
constexpr std::size_t kMaxExcerpt = 64;

constexpr auto kNowhere = std::string_view::npos;

constexpr bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// Words split at the reader's blanks and at line breaks, which only a variable's value can hold.
constexpr bool splits_words(char c) {
    return syntax::is_blank(c) || c == '\n';
}

constexpr bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the code point at text[i]. A byte that starts no sequence is a character of its
// own, and a sequence cut short is one character with the bytes it has.
std::size_t code_point_length(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t expected = 1;
    if ((lead & 0xE0) == 0xC0) {
        expected = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        expected = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        expected = 4;
    }
    std::size_t length = 1;
    while (length < expected && i + length < text.size() && is_continuation(text[i + length])) {
        ++length;
    }
    return length;
}

std::string excerpt(std::string_view text) {
    if (text.size() <= kMaxExcerpt) {
        return std::string(text);
    }
    auto cut = kMaxExcerpt;
    while (cut > 0 && is_continuation(text[cut])) {
        --cut;
    }
    return fmt::format("{}...", text.substr(0, cut));
}

// Expanded text with each byte marked if quotes or the escape character protected it: a
// protected blank splits no words, and a protected '?' or '*' in a pattern matches only itself.
struct Marked {
    std::string text;
    std::vector<bool> quoted;
    // Offsets where a pair of quotes stood: a word exists there even if nothing else does.
    std::vector<std::size_t> quote_pairs;

    struct Mark {
        std::size_t text = 0;
        std::size_t quote_pairs = 0;
    };

    void append(std::string_view more, bool is_quoted) {
        text.append(more);
        quoted.resize(text.size(), is_quoted);
    }

    void append(char c, bool is_quoted) {
        text.push_back(c);
        quoted.push_back(is_quoted);
    }

    void add_quote_pair() { quote_pairs.push_back(text.size()); }

    Mark mark() const { return Mark{text.size(), quote_pairs.size()}; }

    void rewind(Mark to) {
        text.resize(to.text);
        quoted.resize(to.text);
        quote_pairs.resize(to.quote_pairs);
    }
};

// Splits at blanks that nothing protected; a pair of quotes makes a word even where nothing
// else does.
std::vector<std::string> split_words(const Marked& marked) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    auto pair = marked.quote_pairs.begin();
    const auto quotes_up_to = [&](std::size_t offset) {
        bool any = false;
        for (; pair != marked.quote_pairs.end() && *pair <= offset; ++pair) {
            any = true;
        }
        return any;
    };
    for (std::size_t i = 0; i < marked.text.size(); ++i) {
        in_word = quotes_up_to(i) || in_word;
        const char c = marked.text[i];
        if (!marked.quoted[i] && splits_words(c)) {
            if (in_word) {
                words.push_back(std::move(word));
                word.clear();
                in_word = false;
            }
            continue;
        }
        word.push_back(c);
        in_word = true;
    }
    if (quotes_up_to(marked.text.size()) || in_word) {
        words.push_back(std::move(word));
    }
    return words;
}

struct GlobToken {
    enum class Kind { Literal, Any, Star };
    Kind kind = Kind::Literal;
    std::string_view code_point;  // what a Literal matches
};

using Glob = std::vector<GlobToken>;

// Unprotected '?' and '*' are wildcards. In a word the escape characters were already read as
// protecting the next character; one that is still here came from a variable's value or from
// a value read without quotes, and makes the next character literal, as in a shell pattern.
Glob compile_glob(const Marked& pattern, char escape) {
    Glob glob;
    const std::string_view text = pattern.text;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool wild = !pattern.quoted[i];
        if (wild && (text[i] == '*' || text[i] == '?')) {
            glob.push_back({text[i] == '*' ? GlobToken::Kind::Star : GlobToken::Kind::Any, {}});
            ++i;
            continue;
        }
        if (wild && text[i] == escape && i + 1 < text.size()) {
            ++i;
        }
        const auto length = code_point_length(text, i);
        glob.push_back({GlobToken::Kind::Literal, text.substr(i, length)});
        i += length;
    }
    return glob;
}

struct Match {
    std::size_t begin = 0;
    std::size_t end = 0;
};

enum class Search {
    ShortestPrefix,
    LongestPrefix,
    LeftmostLongest,  // the match that starts first, as long as it goes from there
};

// Runs the pattern as a state machine over the subject's code points, from `from`: state k
// means the first k tokens matched. Each state keeps only the earliest start that reached it,
// since from the same state an earlier start is always the better match. Time is the product
// of the two lengths.
std::optional<Match> find(const Glob& glob, std::string_view subject, std::size_t from,
                          Search search) {
    const auto accept = glob.size();
    std::vector<std::size_t> starts(accept + 1, kNowhere);
    std::vector<std::size_t> next(accept + 1, kNowhere);
    std::optional<Match> best;
    std::size_t at = from;
    while (true) {
        const bool more_starts = !best && search == Search::LeftmostLongest;
        if (at == from || more_starts) {
            starts[0] = std::min(starts[0], at);
        }
        for (std::size_t k = 0; k < accept; ++k) {
            if (glob[k].kind == GlobToken::Kind::Star) {
                starts[k + 1] = std::min(starts[k + 1], starts[k]);
            }
        }
        if (starts[accept] != kNowhere) {
            if (!best || starts[accept] < best->begin) {
                best = Match{starts[accept], at};
            } else {
                best->end = at;  // later starts were dropped: the same start, reaching further
            }
            if (search == Search::ShortestPrefix) {
                return best;
            }
        }
        if (best) {
            std::ranges::replace_if(
                starts, [&](std::size_t start) { return start > best->begin; }, kNowhere);
        }
        const bool alive =
            std::ranges::any_of(starts, [](std::size_t start) { return start != kNowhere; });
        if (at == subject.size() || (!alive && (best || search != Search::LeftmostLongest))) {
            return best;
        }
        const auto length = code_point_length(subject, at);
        const auto code_point = subject.substr(at, length);
        std::ranges::fill(next, kNowhere);
        for (std::size_t k = 0; k < accept; ++k) {
            if (starts[k] == kNowhere) {
                continue;
            }
            const auto& token = glob[k];
            if (token.kind == GlobToken::Kind::Star) {
                next[k] = std::min(next[k], starts[k]);
            } else if (token.kind == GlobToken::Kind::Any || token.code_point == code_point) {
                next[k + 1] = std::min(next[k + 1], starts[k]);
            }
        }
        starts.swap(next);
        at += length;
    }
}

// The code points of `text` in reverse order, so that a suffix can be matched as a prefix.
std::string reverse_code_points(std::string_view text) {
    std::string reversed(text.size(), '\0');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto length = code_point_length(text, i);
        text.copy(&reversed[text.size() - i - length], length, i);
        i += length;
    }
    return reversed;
}

// ${NAME#pattern}, ${NAME##pattern}, ${NAME%pattern} and ${NAME%%pattern}.
std::string_view trim(std::string_view value, const Glob& glob, bool suffix, bool longest) {
    const auto search = longest ? Search::LongestPrefix : Search::ShortestPrefix;
    if (!suffix) {
        const auto match = find(glob, value, 0, search);
        return match ? value.substr(match->end) : value;
    }
    const Glob reversed(glob.rbegin(), glob.rend());
    const auto match = find(reversed, reverse_code_points(value), 0, search);
    return match ? value.substr(0, value.size() - match->end) : value;
}

// ${NAME/pattern/replacement} and ${NAME//pattern/replacement}; nullopt once the result would
// be longer than `limit`. An empty pattern matches nowhere.
std::optional<std::string> replace(std::string_view value, const Glob& glob,
                                   std::string_view replacement, bool all, std::size_t limit) {
    std::string result;
    std::size_t from = 0;
    while (!glob.empty()) {
        const auto match = find(glob, value, from, Search::LeftmostLongest);
        if (!match) {
            break;
        }
        if (result.size() + (match->begin - from) + replacement.size() > limit) {
            return std::nullopt;
        }
        result.append(value.substr(from, match->begin - from)).append(replacement);
        from = match->end;
        // At the end only a pattern of stars could match again, and only the nothing left there.
        if (!all || from == value.size()) {
            break;
        }
    }
    if (result.size() + (value.size() - from) > limit) {
        return std::nullopt;
    }
    result.append(value.substr(from));
    return result;
}

enum class Mode {
    Word,   // quotes and the escape character work as in a shell
    Value,  // only the escape character before '$' is special
};

// Reads the text once from left to right; each reference reads its own words and patterns,
// one level deeper.
class Expander {
  public:
    Expander(std::string_view text, const StringMap& variables, char escape, Mode mode)
        : text_(text), variables_(variables), escape_(escape), mode_(mode) {}

    std::expected<Marked, std::string> expand() && {
        Marked out;
        if (auto read = read_until(out, "", false, 0); !read) {
            return std::unexpected(std::move(read.error()));
        }
        return out;
    }

  private:
    using Status = std::expected<void, std::string>;

    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    // Reads into `out` up to the first character of `stops` that nothing protects, or to the
    // end. `quoted` is whether the text stands inside double quotes.
    Status read_until(Marked& out, std::string_view stops, bool quoted, std::size_t depth) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (stops.find(c) != kNowhere) {
                return {};
            }
            Status read;
            if (c == '$') {
                read = read_reference(out, quoted, depth);
            } else if (c == escape_ && pos_ + 1 < text_.size() &&
                       protects(text_[pos_ + 1], stops, quoted)) {
                out.append(text_[pos_ + 1], true);
                pos_ += 2;
            } else if (mode_ == Mode::Word && c == '"') {
                read = read_double_quoted(out, depth);
            } else if (mode_ == Mode::Word && c == '\'' && !quoted) {
                read = read_single_quoted(out);
            } else {
                out.append(c, quoted);
                ++pos_;
            }
            if (!read) {
                return read;
            }
        }
        return {};
    }

    // Whether the escape character protects `next` (and is dropped). Inside double quotes it
    // also protects a character that would end the part being read, such as a reference's '}'.
    bool protects(char next, std::string_view stops, bool quoted) const {
        if (mode_ == Mode::Value) {
            return next == '$';
        }
        return !quoted || next == '"' || next == '$' || next == escape_ ||
               stops.find(next) != kNowhere;
    }

    Status read_double_quoted(Marked& out, std::size_t depth) {
        const auto begin = pos_++;
        out.add_quote_pair();
        if (auto read = read_until(out, "\"", true, depth); !read) {
            return read;
        }
        if (!at('"')) {
            return std::unexpected(
                fmt::format("unclosed quote in '{}'", excerpt(text_.substr(begin))));
        }
        ++pos_;
        return {};
    }

    Status read_single_quoted(Marked& out) {
        const auto close = text_.find('\'', pos_ + 1);
        if (close == kNowhere) {
            return std::unexpected(
                fmt::format("unclosed quote in '{}'", excerpt(text_.substr(pos_))));
        }
        out.add_quote_pair();
        out.append(text_.substr(pos_ + 1, close - pos_ - 1), true);
        pos_ = close + 1;
        return {};
    }

    std::string_view read_name() {
        const auto begin = pos_;
        if (pos_ < text_.size() && is_name_start(text_[pos_])) {
            ++pos_;
            while (pos_ < text_.size() && is_name_char(text_[pos_])) {
                ++pos_;
            }
        }
        return text_.substr(begin, pos_ - begin);
    }

    std::optional<std::string_view> lookup(std::string_view name) const {
        const auto found = variables_.find(std::string(name));
        if (found == variables_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // At a '$': a reference, or a '$' that starts none and stays.
    Status read_reference(Marked& out, bool quoted, std::size_t depth) {
        const auto begin = pos_++;
        if (at('{')) {
            return read_braced(out, quoted, depth, begin);
        }
        const auto name = read_name();
        if (name.empty()) {
            out.append('$', quoted);
            return {};
        }
        return produce(out, lookup(name).value_or(""), quoted, begin);
    }

    Status read_braced(Marked& out, bool quoted, std::size_t depth, std::size_t begin) {
        if (depth == kMaxDepth) {
            return std::unexpected(
                fmt::format("references nested too deeply in '{}'", excerpt(up_to_brace(begin))));
        }
        ++pos_;
        const auto name = read_name();
        if (name.empty() || pos_ == text_.size()) {
            return malformed(begin);
        }
        const auto value = lookup(name);
        switch (text_[pos_]) {
            case '}':
                ++pos_;
                return produce(out, value.value_or(""), quoted, begin);
            case '-':
            case '+':
                return read_alternative(out, quoted, depth, begin, value, false);
            case ':':
                ++pos_;
                if (at('-') || at('+')) {
                    return read_alternative(out, quoted, depth, begin, value, true);
                }
                return malformed(begin);
            case '#':
            case '%':
                return read_trim(out, quoted, depth, begin, value.value_or(""));
            case '/':
                return read_replace(out, quoted, depth, begin, value.value_or(""));
            default:
                return malformed(begin);
        }
    }

    // ${NAME-word} and ${NAME+word}; with ':' an empty value counts as unset. The word is read
    // straight into `out` and taken out again when the value is used instead.
    Status read_alternative(Marked& out, bool quoted, std::size_t depth, std::size_t begin,
                            std::optional<std::string_view> value, bool colon) {
        const bool is_default = text_[pos_++] == '-';
        const bool set = value && !(colon && value->empty());
        const auto mark = out.mark();
        if (auto read = read_until(out, "}", quoted, depth + 1); !read) {
            return read;
        }
        if (auto close = read_close(begin); !close) {
            return close;
        }
        if (is_default && set) {
            out.rewind(mark);
            return produce(out, *value, quoted, begin);
        }
        if (!is_default && !set) {
            out.rewind(mark);
        }
        return {};
    }

    // A pattern is read as if unquoted, so that it stays a pattern inside double quotes; only
    // what is quoted or escaped within it is literal.
    Status read_trim(Marked& out, bool quoted, std::size_t depth, std::size_t begin,
                     std::string_view value) {
        const char side = text_[pos_++];
        const bool longest = at(side);
        if (longest) {
            ++pos_;
        }
        Marked pattern;
        if (auto read = read_until(pattern, "}", false, depth + 1); !read) {
            return read;
        }
        if (auto close = read_close(begin); !close) {
            return close;
        }
        const auto glob = compile_glob(pattern, escape_);
        return produce(out, trim(value, glob, side == '%', longest), quoted, begin);
    }

    Status read_replace(Marked& out, bool quoted, std::size_t depth, std::size_t begin,
                        std::string_view value) {
        ++pos_;
        const bool all = at('/');
        if (all) {
            ++pos_;
        }
        Marked pattern;
        if (auto read = read_until(pattern, "/}", false, depth + 1); !read) {
            return read;
        }
        Marked replacement;
        if (at('/')) {
            ++pos_;
            if (auto read = read_until(replacement, "}", quoted, depth + 1); !read) {
                return read;
            }
        }
        if (auto close = read_close(begin); !close) {
            return close;
        }
        const auto replaced = replace(value, compile_glob(pattern, escape_), replacement.text, all,
                                      kMaxProduced - produced_);
        if (!replaced) {
            return too_long(begin);
        }
        return produce(out, *replaced, quoted, begin);
    }

    Status read_close(std::size_t begin) {
        if (!at('}')) {
            return missing_brace(begin);
        }
        ++pos_;
        return {};
    }

    // Appends what a reference produced, within what the whole call may produce.
    Status produce(Marked& out, std::string_view produced, bool quoted, std::size_t begin) {
        if (produced.size() > kMaxProduced - produced_) {
            return too_long(begin);
        }
        produced_ += produced.size();
        out.append(produced, quoted);
        return {};
    }

    // The reference from `begin` to its first '}', which names it well enough in an error.
    std::string_view up_to_brace(std::size_t begin) const {
        const auto close = text_.find('}', begin);
        return text_.substr(begin, close == kNowhere ? kNowhere : close + 1 - begin);
    }

    std::unexpected<std::string> malformed(std::size_t begin) const {
        if (text_.find('}', begin) == kNowhere) {
            return missing_brace(begin);
        }
        return std::unexpected(
            fmt::format("bad substitution in '{}'", excerpt(up_to_brace(begin))));
    }

    std::unexpected<std::string> missing_brace(std::size_t begin) const {
        return std::unexpected(fmt::format("missing '}}' in '{}'", excerpt(text_.substr(begin))));
    }

    std::unexpected<std::string> too_long(std::size_t begin) const {
        return std::unexpected(fmt::format("'{}' expands to more than {} bytes",
                                           excerpt(text_.substr(begin, pos_ - begin)),
                                           kMaxProduced));
    }

    std::string_view text_;
    const StringMap& variables_;
    char escape_;
    Mode mode_;
    std::size_t pos_ = 0;
    std::size_t produced_ = 0;  // by every reference so far, used or not
};

Expanded text_of(std::expected<Marked, std::string> expanded) {
    if (!expanded) {
        return std::unexpected(std::move(expanded.error()));
    }
    return std::move(expanded->text);
}

}  // namespace

Expanded expand_word(std::string_view text, const StringMap& variables, char escape) {
    return text_of(Expander(text, variables, escape, Mode::Word).expand());
}

std::expected<std::vector<std::string>, std::string> expand_words(std::string_view text,
                                                                  const StringMap& variables,
                                                                  char escape) {
    auto expanded = Expander(text, variables, escape, Mode::Word).expand();
    if (!expanded) {
        return std::unexpected(std::move(expanded.error()));
    }
    return split_words(*expanded);
}

Expanded expand_value(std::string_view text, const StringMap& variables, char escape) {
    return text_of(Expander(text, variables, escape, Mode::Value).expand());
}

}  // namespace kelvo::builder::dockerfile
