/*
 * Turns the argument text of ARG, LABEL and ENV into nodes. Each reader splits the text into shell
 * words with split_quoted, finds each word's first unquoted equals sign with find_unquoted_equals,
 * and unquotes the name and value parts separately. LABEL and ENV share read_pairs and differ only
 * in the messages passed through PairMessages. A label value is reduced to its text(), while an
 * ENV value keeps its whole ContinuedText. ARG appends straight into the caller's node list
 * because one line may declare several names.
 */
#include "syntax_pairs.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "syntax_errors.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// The messages of LABEL or ENV.
struct PairMessages {
    // Reported when there are no words, or when the single-pair form's key unquotes to nothing.
    std::string_view missing_key;
    // Reported when the single-pair form has a key but no word after it.
    std::string_view missing_value;
    // Reported when a word of the key=value form has nothing before its equals sign.
    std::string_view pair_missing_key;
    // Reported when a later word of the key=value form has no unquoted equals sign at all.
    std::string_view pair_missing_value;
};

// One pair before conversion: the key is reduced to text at once, while the value keeps its pieces
// so the caller can flatten or keep them.
struct RawPair {
    std::string key;
    ContinuedText value;
};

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
    // The first word alone picks the form. Without an unquoted '=', the older form applies and the
    // rest of the line, blanks included, is the value: `key my value` gives key "key" and value
    // "my value".
    if (!find_unquoted_equals(text, first, escape)) {
        RawPair pair{unquote(argument, first, escape).text(), {}};
        if (pair.key.empty()) {
            return std::unexpected(unable_to_parse(messages.missing_key));
        }
        // Only a missing second word fails here: `key ''` has a second word, so it gives an empty
        // value.
        if (words->size() == 1) {
            return std::unexpected(unable_to_parse(messages.missing_value));
        }
        // Ending at text.size() rather than at the last word's end keeps the blanks between later
        // words, because unquote drops only quote and escape characters.
        pair.value = unquote(argument, WordRange{(*words)[1].begin, text.size()}, escape);
        return std::vector<RawPair>{std::move(pair)};
    }
    std::vector<RawPair> pairs;
    // Once the first word has an '=', every word must have one, so `a=1 b` fails on b instead of
    // switching forms.
    for (const auto& word : *words) {
        const auto equals = find_unquoted_equals(text, word, escape);
        if (!equals) {
            return std::unexpected(unable_to_parse(messages.pair_missing_value));
        }
        // Splitting at the first unquoted '=' lets the value contain more of them: `a=b=c` gives
        // key a and value b=c.
        RawPair pair{unquote(argument, WordRange{word.begin, *equals}, escape).text(),
                     unquote(argument, WordRange{*equals + 1, word.end}, escape)};
        if (pair.key.empty()) {
            return std::unexpected(unable_to_parse(messages.pair_missing_key));
        }
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

}  // namespace

// A word without '=' gets no value (nullopt), which differs from `name=`, whose value is empty.
// Nodes for earlier words stay appended when a later word fails.
std::expected<void, SyntaxError> read_args(const Argument& argument, char escape, std::size_t line,
                                           std::vector<Node>& nodes) {
    auto words = split_quoted(argument, escape);
    if (!words) {
        return std::unexpected(std::move(words.error()));
    }
    if (words->empty()) {
        return std::unexpected(unable_to_parse("arg name is required"));
    }
    for (const auto& word : *words) {
        const auto equals = find_unquoted_equals(argument.text(), word, escape);
        ArgNode node{
            unquote(argument, WordRange{word.begin, equals.value_or(word.end)}, escape).text(),
            std::nullopt};
        // A word that starts with '=', such as `=x`, leaves an empty name.
        if (node.name.empty()) {
            return std::unexpected(unable_to_parse("arg name is required"));
        }
        if (equals) {
            node.value = unquote(argument, WordRange{*equals + 1, word.end}, escape).text();
        }
        nodes.push_back(Node{line, std::move(node)});
    }
    return {};
}

std::expected<NodeKind, SyntaxError> read_label(const Argument& argument, char escape) {
    auto pairs = read_pairs(argument, escape,
                            PairMessages{"label name is required", "label value is required",
                                         "label name is required", "label value is required"});
    if (!pairs) {
        return std::unexpected(std::move(pairs.error()));
    }
    LabelNode node;
    for (auto& pair : *pairs) {
        // Only the value's text() is kept for a label; read_env below moves the ContinuedText
        // whole.
        node.pairs.push_back(LabelPair{std::move(pair.key), pair.value.text()});
    }
    return node;
}

std::expected<NodeKind, SyntaxError> read_env(const Argument& argument, char escape) {
    auto pairs = read_pairs(argument, escape,
                            PairMessages{"env requires a key", "env requires a value",
                                         "env pair requires a key", "env pair requires a value"});
    if (!pairs) {
        return std::unexpected(std::move(pairs.error()));
    }
    EnvNode node;
    for (auto& pair : *pairs) {
        node.pairs.push_back(EnvPair{std::move(pair.key), std::move(pair.value)});
    }
    return node;
}

}  // namespace kelvo::builder::dockerfile::syntax
