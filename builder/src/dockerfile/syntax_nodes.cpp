#include "syntax_nodes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "syntax_argument.hpp"
#include "syntax_digest.hpp"
#include "syntax_errors.hpp"
#include "syntax_json.hpp"
#include "syntax_pairs.hpp"
#include "syntax_text.hpp"
#include "syntax_words.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

std::string_view word_text(std::string_view text, WordRange word) {
    return text.substr(word.begin, word.end - word.begin);
}

struct FlagRules {
    std::string_view instruction;  // "from" or "copy", as the messages name it
    // Switches that may stand without "=value".
    std::vector<std::string_view> switches;
};

// Takes the leading "--name=value" words off `words`.
std::expected<std::vector<Flag>, SyntaxError> take_flags(std::string_view text,
                                                         std::vector<WordRange>& words,
                                                         const FlagRules& rules) {
    std::vector<Flag> flags;
    std::size_t taken = 0;
    for (; taken < words.size(); ++taken) {
        const auto word = word_text(text, words[taken]);
        if (!word.starts_with("--")) {
            break;
        }
        const auto body = word.substr(2);
        const auto equals = body.find('=');
        const auto name = body.substr(0, equals);
        if (name.empty()) {
            return std::unexpected(
                unable_to_parse(fmt::format("{} flags require a key", rules.instruction)));
        }
        const bool bare_switch = equals == std::string_view::npos &&
                                 std::ranges::find(rules.switches, name) != rules.switches.end();
        const auto value =
            equals == std::string_view::npos ? std::string_view{} : body.substr(equals + 1);
        if (value.empty() && !bare_switch) {
            return std::unexpected(
                unable_to_parse(fmt::format("{} flags require a value", rules.instruction)));
        }
        flags.push_back(Flag{std::string(name), std::string(value)});
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(taken));
    return flags;
}

std::expected<NodeKind, SyntaxError> read_from(const Argument& argument) {
    const auto& text = argument.text();
    auto words = split_plain(text);
    auto flags = take_flags(text, words, FlagRules{"from", {}});
    if (!flags) {
        return std::unexpected(std::move(flags.error()));
    }
    if (words.empty()) {
        return std::unexpected(unable_to_parse("missing from image"));
    }
    FromNode node{std::move(*flags), std::string(word_text(text, words[0])), std::nullopt};
    if (!is_acceptable_image_digest(node.image)) {
        return std::unexpected(unable_to_parse("image reference digest is invalid"));
    }
    if (words.size() > 1) {
        if (ascii_upper(word_text(text, words[1])) != "AS") {
            return std::unexpected(
                argument.error_at(words[1].begin, "AS and a stage name after the image"));
        }
        if (words.size() == 2) {
            return std::unexpected(argument.error_at(text.size(), "a stage name after AS"));
        }
        if (words.size() > 3) {
            return std::unexpected(
                argument.error_at(words[3].begin, "the end of the line after the stage name"));
        }
        node.alias = std::string(word_text(text, words[2]));
    }
    return node;
}

std::expected<NodeKind, SyntaxError> read_copy(const Argument& argument) {
    const auto& text = argument.text();
    auto words = split_plain(text);
    auto flags = take_flags(text, words, FlagRules{"copy", {"link", "parents"}});
    if (!flags) {
        return std::unexpected(std::move(flags.error()));
    }
    CopyNode node{std::move(*flags), {}};
    if (!words.empty()) {
        const auto rest = std::string_view(text).substr(words.front().begin);
        auto json = rest.starts_with('[') ? parse_string_array(rest) : std::nullopt;
        if (json) {
            node.paths = std::move(*json);
        } else {
            for (const auto& word : words) {
                node.paths.emplace_back(word_text(text, word));
            }
        }
    }
    if (node.paths.size() < 2) {
        return std::unexpected(
            unable_to_parse("copy requires at least one source and a destination"));
    }
    return node;
}

// RUN, CMD and ENTRYPOINT: a JSON array of strings, or else the text as written.
template <typename CommandNode>
std::expected<NodeKind, SyntaxError> read_command(const Argument& argument,
                                                  std::string_view keyword) {
    const auto& text = argument.text();
    if (text.empty()) {
        return std::unexpected(argument.error_at(0, fmt::format("a command after {}", keyword)));
    }
    if (text.starts_with('[')) {
        if (auto json = parse_string_array(text)) {
            return CommandNode{ExecForm{std::move(*json)}};
        }
    }
    return CommandNode{argument.continued_text()};
}

std::expected<NodeKind, SyntaxError> read_generic(const RawInstruction& instruction,
                                                  const Argument& argument) {
    if (argument.text().empty()) {
        return std::unexpected(unable_to_parse("generic instructions require arguments"));
    }
    return GenericNode{std::string(instruction.word), argument.continued_text()};
}

std::expected<NodeKind, SyntaxError> read_single(const RawInstruction& instruction,
                                                 const Argument& argument, char escape) {
    const auto keyword = ascii_upper(instruction.word);
    if (keyword == "FROM") {
        return read_from(argument);
    }
    if (keyword == "LABEL") {
        return read_label(argument, escape);
    }
    if (keyword == "RUN") {
        return read_command<RunNode>(argument, keyword);
    }
    if (keyword == "ENTRYPOINT") {
        return read_command<EntrypointNode>(argument, keyword);
    }
    if (keyword == "CMD") {
        return read_command<CmdNode>(argument, keyword);
    }
    if (keyword == "COPY") {
        return read_copy(argument);
    }
    if (keyword == "ENV") {
        return read_env(argument, escape);
    }
    return read_generic(instruction, argument);
}

}  // namespace

std::expected<void, SyntaxError> append_nodes(const RawInstruction& instruction, char escape,
                                              std::vector<Node>& nodes) {
    const Argument argument(instruction);
    if (ascii_upper(instruction.word) == "ARG") {
        return read_args(argument, escape, instruction.line, nodes);
    }
    auto kind = read_single(instruction, argument, escape);
    if (!kind) {
        return std::unexpected(std::move(kind.error()));
    }
    nodes.push_back(Node{instruction.line, std::move(*kind)});
    return {};
}

}  // namespace kelvo::builder::dockerfile::syntax
