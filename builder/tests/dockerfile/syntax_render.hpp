/*
 * Renders a Document as compact text for table tests, one 'line: body' line per node. The Document
 * overload visits each node's kind with NodeRenderer, which builds the body from the smaller
 * overloads for string lists, continued text, command forms, flags and heredocs. Strings go
 * through debug::quote so blanks and escapes stay visible, while comment pieces show unquoted in
 * braces. ONBUILD goes through the same visitor again for its trigger node.
 */
#pragma once
// A compact text of reader nodes for tests, one line a node, so that a table case shows what
// the reader made of the input at a glance:
//   3: RUN shell["npm ci ", {# note}, "  --omit=dev"]
//   4: ENV "A"=["1"] "B"=["two words"]
//   5: RUN --network="none" shell["cat <<-'EOF'"] <<-"EOF" quoted ["\tx"] "\tEOF"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kelvo/builder/debug_format.hpp"
#include "kelvo/builder/dockerfile/syntax.hpp"

namespace kelvo::builder::dockerfile::syntax::testing {

// Quotes each string and joins them into a bracketed, comma-separated list; an empty vector
// renders as [].
inline std::string render(const std::vector<std::string>& texts) {
    std::vector<std::string> items;
    for (const auto& text : texts) {
        items.push_back(debug::quote(text));
    }
    return fmt::format("[{}]", fmt::join(items, ", "));
}

// A comment piece renders as {text} without quotes. Any other piece must be a TextPiece, or
// std::get throws.
inline std::string render(const ContinuedText& text) {
    std::vector<std::string> items;
    for (const auto& piece : text.pieces) {
        if (const auto* comment = std::get_if<CommentPiece>(&piece)) {
            items.push_back(fmt::format("{{{}}}", comment->text));
        } else {
            items.push_back(debug::quote(std::get<TextPiece>(piece).text));
        }
    }
    return fmt::format("[{}]", fmt::join(items, ", "));
}

// The exec or shell prefix makes the chosen form visible. Exec lists the JSON arguments, shell
// lists the continued text's pieces.
inline std::string render(const CommandForm& command) {
    if (const auto* exec = std::get_if<ExecForm>(&command)) {
        return "exec" + render(exec->arguments);
    }
    return "shell" + render(std::get<ContinuedText>(command));
}

// Each flag ends in a blank so it can sit right before the next part; no flags renders as an empty
// string.
inline std::string render(const std::vector<Flag>& flags) {
    std::string out;
    for (const auto& flag : flags) {
        out += fmt::format("--{}={} ", flag.name, debug::quote(flag.value));
    }
    return out;
}

// Each heredoc starts with a blank because it follows the paths or command directly. <<- marks tab
// stripping, and 'quoted' appears only when set.
inline std::string render(const std::vector<Heredoc>& heredocs) {
    std::string out;
    for (const auto& heredoc : heredocs) {
        out += fmt::format(" {}", heredoc.strip_tabs ? "<<-" : "<<");
        out += debug::quote(heredoc.delimiter);
        out += heredoc.quoted ? " quoted " : " ";
        out += render(heredoc.lines) + " " + debug::quote(heredoc.terminator);
    }
    return out;
}

// One overload per node kind. std::visit needs a callable for every alternative, so a kind without
// an overload here fails to compile.
struct NodeRenderer {
    std::string operator()(const FromNode& node) const {
        auto out = fmt::format("FROM {}{}", render(node.flags), debug::quote(node.image));
        return node.alias ? out + " AS " + debug::quote(*node.alias) : out;
    }
    std::string operator()(const ArgNode& node) const {
        return node.value
                   ? fmt::format("ARG {}={}", debug::quote(node.name), debug::quote(*node.value))
                   : fmt::format("ARG {}", debug::quote(node.name));
    }
    std::string operator()(const LabelNode& node) const {
        std::string out = "LABEL";
        for (const auto& pair : node.pairs) {
            out += fmt::format(" {}={}", debug::quote(pair.name), debug::quote(pair.value));
        }
        return out;
    }
    std::string operator()(const RunNode& node) const {
        return "RUN " + render(node.flags) + render(node.command) + render(node.heredocs);
    }
    std::string operator()(const EntrypointNode& node) const {
        return "ENTRYPOINT " + render(node.command);
    }
    std::string operator()(const CmdNode& node) const { return "CMD " + render(node.command); }
    std::string operator()(const CopyNode& node) const {
        return fmt::format("COPY {}{}{}", render(node.flags), render(node.paths),
                           render(node.heredocs));
    }
    std::string operator()(const AddNode& node) const {
        return fmt::format("ADD {}{}{}", render(node.flags), render(node.paths),
                           render(node.heredocs));
    }
    // The nested trigger is rendered by visiting it with this same visitor.
    std::string operator()(const OnbuildNode& node) const {
        return fmt::format("ONBUILD {} -> {}", debug::quote(node.text),
                           std::visit(*this, node.trigger->kind));
    }
    std::string operator()(const EnvNode& node) const {
        std::string out = "ENV";
        for (const auto& pair : node.pairs) {
            out += fmt::format(" {}={}", debug::quote(pair.key), render(pair.value));
        }
        return out;
    }
    std::string operator()(const GenericNode& node) const {
        return fmt::format("{} {}", node.word, render(node.argument));
    }
};

// Nodes are joined by newlines with no trailing one, so a document without nodes renders as the
// empty string.
inline std::string render(const Document& document) {
    std::vector<std::string> lines;
    for (const auto& node : document.nodes) {
        lines.push_back(fmt::format("{}: {}", node.line, std::visit(NodeRenderer{}, node.kind)));
    }
    return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace kelvo::builder::dockerfile::syntax::testing
