// The third stage of reading: each raw instruction into its node, by the structure of its
// instruction word, with its flags.

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kelvo/builder/dockerfile/syntax.hpp"
#include "syntax_lines.hpp"
#include "syntax_text.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

// The bytes of `text` between a word's begin and end offsets.
std::string_view word_text(std::string_view text, WordRange word) {
    return text.substr(word.begin, word.end - word.begin);
}

// Appends the instruction's node (an ARG line declaring several names appends one each).
std::expected<void, SyntaxError> append_nodes(const RawInstruction& instruction, char escape,
                                              std::vector<Node>& nodes);

bool is_lower_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool is_lower_hex(char c) {
    return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9');
}
bool is_encoded_char(char c) {
    return is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '=' || c == '_' || c == '-';
}
bool is_separator(char c) {
    return c == '+' || c == '.' || c == '_' || c == '-';
}

bool is_algorithm(std::string_view algorithm) {
    bool after_separator = true;  // a component must come first
    for (const char c : algorithm) {
        if (is_lower_alnum(c)) {
            after_separator = false;
        } else if (is_separator(c) && !after_separator) {
            after_separator = true;
        } else {
            return false;
        }
    }
    // Rejects an empty algorithm and one ending in a separator; "a+b" passes, "a++b" failed in the
    // loop.
    return !after_separator;
}

bool is_hex_of_length(std::string_view text, std::size_t length) {
    return text.size() == length && std::ranges::all_of(text, is_lower_hex);
}

bool is_digest(std::string_view digest) {
    const auto colon = digest.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto algorithm = digest.substr(0, colon);
    const auto encoded = digest.substr(colon + 1);
    if (!is_algorithm(algorithm) || encoded.empty() ||
        !std::ranges::all_of(encoded, is_encoded_char)) {
        return false;
    }
    if (algorithm == "sha256") {
        return is_hex_of_length(encoded, 64);
    }
    if (algorithm == "sha512") {
        return is_hex_of_length(encoded, 128);
    }
    return true;
}

// False only when the image has a digest part that is not a content digest: "algorithm:encoded"
// (algorithm components of [a-z0-9] joined by one of "+._-", encoded of [A-Za-z0-9=_-]), with
// 64 lower-case hex digits for sha256 and 128 for sha512. A digest holding "$" is let through:
// it is judged once its variables are expanded.
bool is_acceptable_image_digest(std::string_view image) {
    const auto at = image.rfind('@');
    if (at == std::string_view::npos) {
        return true;
    }
    // The last '@' is used; a '$' anywhere after it skips the check, since the digest is judged
    // after expansion.
    const auto digest = image.substr(at + 1);
    return digest.find('$') != std::string_view::npos || is_digest(digest);
}

struct FlagRules {
    std::string_view instruction;  // "from", "run", "copy" or "add", as the messages name it
    // The flags that need "=value". Any other may stand bare: a switch, or a flag the
    // conversion will name as unknown.
    std::vector<std::string_view> valued;
};

// Takes the leading "--name=value" words off `words`.
std::expected<std::vector<Flag>, SyntaxError> take_flags(std::string_view text,
                                                         std::vector<WordRange>& words,
                                                         const FlagRules& rules) {
    std::vector<Flag> flags;
    std::size_t taken = 0;
    // Flags are only the leading words starting with "--", and the first other word ends them, so
    // a "--x" after the image or a path is a plain word.
    for (; taken < words.size(); ++taken) {
        const auto word = word_text(text, words[taken]);
        if (!word.starts_with("--")) {
            break;
        }
        const auto body = word.substr(2);
        const auto equals = body.find('=');
        // With no '=', find returns npos and substr takes the whole body as the name.
        const auto name = body.substr(0, equals);
        if (name.empty()) {
            return std::unexpected(
                unable_to_parse(fmt::format("{} flags require a key", rules.instruction)));
        }
        const bool bare = equals == std::string_view::npos;
        const bool needs_value = std::ranges::find(rules.valued, name) != rules.valued.end();
        const auto value = bare ? std::string_view{} : body.substr(equals + 1);
        // A value is required when '=' is written or the flag is listed as valued. So "--platform"
        // and "--mount=" fail, while "--link" passes as a bare switch with an empty value.
        if (value.empty() && (!bare || needs_value)) {
            return std::unexpected(
                unable_to_parse(fmt::format("{} flags require a value", rules.instruction)));
        }
        flags.push_back(Flag{std::string(name), std::string(value)});
    }
    // The taken words are removed, so words[0] is now the first word after the flags.
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(taken));
    return flags;
}

std::expected<NodeKind, SyntaxError> read_from(const Argument& argument) {
    const auto& text = argument.text();
    auto words = split_plain(text);
    auto flags = take_flags(text, words, FlagRules{"from", {"platform"}});
    if (!flags) {
        return std::unexpected(std::move(flags.error()));
    }
    if (words.empty()) {
        return std::unexpected(unable_to_parse("missing from image"));
    }
    // The image is the first word after the flags, taken as written; the alias is set only when AS
    // follows.
    FromNode node{std::move(*flags), std::string(word_text(text, words[0])), std::nullopt};
    if (!is_acceptable_image_digest(node.image)) {
        return std::unexpected(unable_to_parse("image reference digest is invalid"));
    }
    if (words.size() > 1) {
        // AS is matched in any case; "FROM img AS" with nothing after it points at the end of the
        // argument.
        if (ascii_upper(word_text(text, words[1])) != "AS") {
            return std::unexpected(
                argument.error_at(words[1].begin, "AS and a stage name after the image"));
        }
        if (words.size() == 2) {
            return std::unexpected(argument.error_at(text.size(), "a stage name after AS"));
        }
        if (words.size() > 3) {
            // Anything after the stage name is refused at the first extra word.
            return std::unexpected(
                argument.error_at(words[3].begin, "the end of the line after the stage name"));
        }
        node.alias = std::string(word_text(text, words[2]));
    }
    return node;
}

// "name[=default] …": appends one node per name.
std::expected<void, SyntaxError> read_args(const Argument& argument, char escape, std::size_t line,
                                           std::vector<Node>& nodes) {
    auto words = split_quoted(argument, escape);
    if (!words) {
        return std::unexpected(std::move(words.error()));
    }
    // An ARG with no words is refused before any node is appended.
    if (words->empty()) {
        return std::unexpected(unable_to_parse("arg name is required"));
    }
    for (const auto& word : *words) {
        // The '=' is looked for outside quotes, as an offset into the argument text. Name and
        // default are unquoted separately, and a word with no '=' has no default.
        const auto equals = find_unquoted_equals(argument.text(), word, escape);
        ArgNode node{
            unquote(argument, WordRange{word.begin, equals.value_or(word.end)}, escape).text(),
            std::nullopt};
        // A word starting with '=' leaves an empty name and is refused, even after earlier names
        // were appended.
        if (node.name.empty()) {
            return std::unexpected(unable_to_parse("arg name is required"));
        }
        if (equals) {
            node.value = unquote(argument, WordRange{*equals + 1, word.end}, escape).text();
        }
        // Each name becomes its own node, on the instruction's line.
        nodes.push_back(Node{line, std::move(node)});
    }
    return {};
}

std::expected<NodeKind, SyntaxError> read_label(const Argument& argument, char escape) {
    // Every kind of missing name gives the same message, as does every kind of missing value; ENV
    // gives each case its own text.
    auto pairs = read_pairs(argument, escape,
                            PairMessages{"label name is required", "label value is required",
                                         "label name is required", "label value is required"});
    if (!pairs) {
        return std::unexpected(std::move(pairs.error()));
    }
    LabelNode node;
    for (auto& pair : *pairs) {
        // The value is flattened to plain text here, while ENV keeps the parsed value whole.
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

std::vector<Heredoc> heredocs_of(const RawInstruction& instruction) {
    std::vector<Heredoc> heredocs;
    for (const auto& raw : instruction.heredocs) {
        // Each heredoc is copied, so the raw instruction stays intact.
        heredocs.push_back(raw.heredoc);
    }
    return heredocs;
}

// Whether each word is (part of) a heredoc marker; words and markers both come in order.
std::vector<bool> marker_words(const RawInstruction& instruction,
                               const std::vector<WordRange>& words) {
    std::vector<bool> markers(words.size(), false);
    auto heredoc = instruction.heredocs.begin();
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Both lists are ordered by position, so one forward pass pairs them. Markers ending at or
        // before the word's start are passed over, and the word counts as a marker when the next
        // marker begins before the word ends.
        while (heredoc != instruction.heredocs.end() && heredoc->end <= words[i].begin) {
            ++heredoc;
        }
        markers[i] = heredoc != instruction.heredocs.end() && heredoc->begin < words[i].end;
    }
    return markers;
}

// COPY and ADD: flags, then the paths as words or as a JSON array of strings; the last path
// is the destination.
template <typename PathsNode>
std::expected<NodeKind, SyntaxError> read_paths(const RawInstruction& instruction,
                                                const Argument& argument, const FlagRules& rules) {
    const auto& text = argument.text();
    auto words = split_plain(text);
    auto flags = take_flags(text, words, rules);
    if (!flags) {
        return std::unexpected(std::move(flags.error()));
    }
    PathsNode node{std::move(*flags), {}, heredocs_of(instruction)};
    const auto missing = unable_to_parse(
        fmt::format("{} requires at least one source and a destination", rules.instruction));
    const auto markers = marker_words(instruction, words);
    // A last word that is a heredoc marker leaves no destination, so "COPY <<EOF" fails here.
    if (words.empty() || markers.back()) {
        return std::unexpected(missing);
    }
    // The text from the first word after the flags is read as JSON only when it starts with '['. A
    // failed parse falls back to words, so "[a b" gives two paths.
    const auto rest = std::string_view(text).substr(words.front().begin);
    auto json = rest.starts_with('[') ? parse_string_array(rest) : std::nullopt;
    if (json) {
        node.paths = std::move(*json);
    } else {
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Marker words are left out of the paths; their heredocs stand in as sources.
            if (!markers[i]) {
                node.paths.emplace_back(word_text(text, words[i]));
            }
        }
    }
    // Heredocs count as sources, so "COPY <<EOF /dst" passes with one path and one heredoc. A lone
    // path fails, as does an empty JSON array.
    if (node.paths.empty() || node.paths.size() + node.heredocs.size() < 2) {
        return std::unexpected(missing);
    }
    return node;
}

// The command after RUN's flags, CMD or ENTRYPOINT, from byte `start` of the argument: a JSON
// array of strings, or else the text as written.
std::expected<CommandForm, SyntaxError> read_command_form(const Argument& argument,
                                                          std::size_t start,
                                                          std::string_view keyword) {
    const auto& text = argument.text();
    // With nothing at `start`, there is no command, and the error points at the end of the
    // argument.
    if (start == text.size()) {
        return std::unexpected(
            argument.error_at(start, fmt::format("a command after {}", keyword)));
    }
    const auto rest = std::string_view(text).substr(start);
    if (rest.starts_with('[')) {
        // Only text that starts with '[' and parses wholly as a string array is exec form.
        // Anything else, even a broken array, is kept as text from `start` across its lines.
        if (auto json = parse_string_array(rest)) {
            return ExecForm{std::move(*json)};
        }
    }
    return argument.continued_text(start);
}

template <typename CommandNode>
std::expected<NodeKind, SyntaxError> read_command(const Argument& argument,
                                                  std::string_view keyword) {
    // CMD and ENTRYPOINT take no flags, so the command starts at byte 0.
    auto command = read_command_form(argument, 0, keyword);
    if (!command) {
        return std::unexpected(std::move(command.error()));
    }
    return CommandNode{std::move(*command)};
}

std::expected<NodeKind, SyntaxError> read_run(const RawInstruction& instruction,
                                              const Argument& argument) {
    const auto& text = argument.text();
    auto words = split_plain(text);
    auto flags = take_flags(text, words, FlagRules{"run", {"mount", "network", "security"}});
    if (!flags) {
        return std::unexpected(std::move(flags.error()));
    }
    auto command =
        read_command_form(argument, words.empty() ? text.size() : words.front().begin, "RUN");
    if (!command) {
        return std::unexpected(std::move(command.error()));
    }
    return RunNode{std::move(*flags), std::move(*command), heredocs_of(instruction)};
}

std::expected<NodeKind, SyntaxError> read_onbuild(const RawInstruction& instruction,
                                                  const Argument& argument, char escape);

std::expected<NodeKind, SyntaxError> read_generic(const RawInstruction& instruction,
                                                  const Argument& argument) {
    // Any word not handled in `read_single` arrives here and keeps the word as written, but it
    // must have an argument.
    if (argument.text().empty()) {
        return std::unexpected(unable_to_parse("generic instructions require arguments"));
    }
    return GenericNode{std::string(instruction.word), argument.continued_text()};
}

std::expected<NodeKind, SyntaxError> read_single(const RawInstruction& instruction,
                                                 const Argument& argument, char escape) {
    // Keywords are compared in upper case. ONBUILD with an empty argument falls through to
    // `read_generic`, which refuses it.
    const auto keyword = ascii_upper(instruction.word);
    if (keyword == "FROM") {
        return read_from(argument);
    }
    if (keyword == "LABEL") {
        return read_label(argument, escape);
    }
    if (keyword == "RUN") {
        return read_run(instruction, argument);
    }
    if (keyword == "ENTRYPOINT") {
        return read_command<EntrypointNode>(argument, keyword);
    }
    if (keyword == "CMD") {
        return read_command<CmdNode>(argument, keyword);
    }
    if (keyword == "COPY") {
        return read_paths<CopyNode>(instruction, argument,
                                    FlagRules{"copy", {"from", "chown", "chmod", "exclude"}});
    }
    if (keyword == "ADD") {
        return read_paths<AddNode>(instruction, argument,
                                   FlagRules{"add", {"chown", "chmod", "checksum"}});
    }
    if (keyword == "ONBUILD" && !argument.text().empty()) {
        return read_onbuild(instruction, argument, escape);
    }
    if (keyword == "ENV") {
        return read_env(argument, escape);
    }
    return read_generic(instruction, argument);
}

// The trigger is read as an instruction of its own from the first word of the argument on.
// ONBUILD cannot trigger itself, so this goes one level deep at most.
std::expected<NodeKind, SyntaxError> read_onbuild(const RawInstruction& instruction,
                                                  const Argument& argument, char escape) {
    // The trigger takes a copy of the segments; its line, line text and word come from the first
    // non-comment segment below.
    RawInstruction trigger{instruction.line, instruction.line_text, {}, instruction.segments, {}};
    auto first = std::ranges::find_if_not(trigger.segments, &Segment::comment);
    // The trigger word is checked as `read_instruction` checks an instruction word, with errors at
    // argument offsets 0 and `word_length`.
    const auto word_length = static_cast<std::size_t>(
        std::ranges::find_if_not(first->text, is_ascii_letter) - first->text.begin());
    if (word_length == 0) {
        return std::unexpected(argument.error_at(0, "an instruction word after ONBUILD"));
    }
    if (word_length < first->text.size() && !is_blank(first->text[word_length])) {
        return std::unexpected(
            argument.error_at(word_length, "a blank after the instruction word"));
    }
    trigger.line = first->line;
    trigger.line_text = first->line_text;
    trigger.word = first->text.substr(0, word_length);
    const auto keyword = ascii_upper(trigger.word);
    // Refusing ONBUILD as a trigger keeps the recursion through `append_nodes` to one level.
    if (keyword == "ONBUILD" || keyword == "FROM" || keyword == "MAINTAINER") {
        return std::unexpected(
            argument.refusal_at(0, fmt::format("ONBUILD cannot trigger {}", keyword)));
    }
    // The word is cut from the segment, and `trim_argument` then drops the blank after it, as if
    // the trigger stood on its own line.
    first->text.remove_prefix(word_length);
    trim_argument(trigger.segments);
    std::vector<Node> nodes;
    if (auto appended = append_nodes(trigger, escape, nodes); !appended) {
        return std::unexpected(std::move(appended.error()));
    }
    // An ARG trigger with several names would give several nodes, which one `OnbuildNode` cannot
    // hold.
    if (nodes.size() != 1) {
        return std::unexpected(argument.refusal_at(0, "ONBUILD ARG takes one name"));
    }
    return OnbuildNode{argument.text(), std::move(nodes.front())};
}

std::expected<void, SyntaxError> append_nodes(const RawInstruction& instruction, char escape,
                                              std::vector<Node>& nodes) {
    const Argument argument(instruction);
    // ARG is handled here, not in `read_single`, because it may append more than one node.
    if (ascii_upper(instruction.word) == "ARG") {
        return read_args(argument, escape, instruction.line, nodes);
    }
    auto kind = read_single(instruction, argument, escape);
    if (!kind) {
        return std::unexpected(std::move(kind.error()));
    }
    // Every other instruction gives exactly one node, tagged with the instruction's line.
    nodes.push_back(Node{instruction.line, std::move(*kind)});
    return {};
}

}  // namespace

std::string ContinuedText::text() const {
    std::string joined;
    for (const auto& piece : pieces) {
        // Only `TextPiece` pieces are joined; any other kind of piece adds nothing to the plain
        // text.
        if (const auto* text_piece = std::get_if<TextPiece>(&piece)) {
            joined += text_piece->text;
        }
    }
    return joined;
}

std::expected<Document, SyntaxError> read(std::string_view text) {
    auto source = read_lines(text);
    if (!source) {
        return std::unexpected(std::move(source.error()));
    }
    // Directives move into the document; nodes are appended one instruction at a time, and the
    // first error ends the read.
    Document document{std::move(source->directives), {}};
    for (const auto& instruction : source->instructions) {
        if (auto appended = append_nodes(instruction, source->escape, document.nodes); !appended) {
            SyntaxError error = std::move(appended.error());
            if (error.line == 0) {
                error.line = instruction.line;
            }
            return std::unexpected(std::move(error));
        }
    }
    return document;
}

}  // namespace kelvo::builder::dockerfile::syntax
