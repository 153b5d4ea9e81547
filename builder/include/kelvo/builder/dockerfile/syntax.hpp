#pragma once
// The Dockerfile syntax reader: text in, instruction nodes with their line numbers out.
//
// It follows the published Dockerfile syntax: parser directives at the top, comments, the
// escape character and line continuations, JSON exec forms, flags, instruction words in any
// letter case. FROM, ARG, LABEL, RUN, ENTRYPOINT, CMD, COPY and ENV come back with their
// structure; every other instruction comes back generic, with its word as written. It knows
// nothing of the build model (see parser.hpp). Heredocs are not read.
//
// Time is linear in the size of the text and nothing recurses on it.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvo::builder::dockerfile::syntax {

struct TextPiece {
    std::string text;
    bool operator==(const TextPiece&) const = default;
};

// A comment line that stood inside a continued instruction, from its "#", as written.
struct CommentPiece {
    std::string text;
    bool operator==(const CommentPiece&) const = default;
};

using Piece = std::variant<TextPiece, CommentPiece>;

// Text that may have been continued over several lines, in the pieces it was written in. A
// continuation removes the escape character and the line break and adds nothing: the blanks
// before the escape character and at the start of the next line stay.
struct ContinuedText {
    std::vector<Piece> pieces;

    // The text pieces joined in order, comment pieces left out.
    std::string text() const;

    bool operator==(const ContinuedText&) const = default;
};

// "--name=value"; a bare "--name" (allowed for COPY's switches) has an empty value.
struct Flag {
    std::string name;
    std::string value;
    bool operator==(const Flag&) const = default;
};

// A command written as a JSON array of strings.
struct ExecForm {
    std::vector<std::string> arguments;
    bool operator==(const ExecForm&) const = default;
};

// Exec form, or shell form: any text that is not a JSON array of strings.
using CommandForm = std::variant<ExecForm, ContinuedText>;

struct FromNode {
    std::vector<Flag> flags;
    std::string image;  // as written, variable references included
    std::optional<std::string> alias;
    bool operator==(const FromNode&) const = default;
};

// One name of an ARG line; a line that declares several gives one node each.
struct ArgNode {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const ArgNode&) const = default;
};

struct LabelPair {
    std::string name;
    std::string value;
    bool operator==(const LabelPair&) const = default;
};

struct LabelNode {
    std::vector<LabelPair> pairs;
    bool operator==(const LabelNode&) const = default;
};

// RUN keeps its flags (such as --mount=…) inside the command text.
struct RunNode {
    CommandForm command;
    bool operator==(const RunNode&) const = default;
};

struct EntrypointNode {
    CommandForm command;
    bool operator==(const EntrypointNode&) const = default;
};

struct CmdNode {
    CommandForm command;
    bool operator==(const CmdNode&) const = default;
};

// At least two paths: the sources, then the destination.
struct CopyNode {
    std::vector<Flag> flags;
    std::vector<std::string> paths;
    bool operator==(const CopyNode&) const = default;
};

struct EnvPair {
    std::string key;
    ContinuedText value;
    bool operator==(const EnvPair&) const = default;
};

struct EnvNode {
    std::vector<EnvPair> pairs;
    bool operator==(const EnvNode&) const = default;
};

// Any other instruction; its argument is never empty.
struct GenericNode {
    std::string word;  // as written
    ContinuedText argument;
    bool operator==(const GenericNode&) const = default;
};

using NodeKind = std::variant<FromNode, ArgNode, LabelNode, RunNode, EntrypointNode, CmdNode,
                              CopyNode, EnvNode, GenericNode>;

struct Node {
    std::size_t line = 0;  // where the instruction starts, from 1
    NodeKind kind;
    bool operator==(const Node&) const = default;
};

// A parser directive from the top of the file ("# escape=`"); the name lower-cased.
struct Directive {
    std::string name;
    std::string value;
    bool operator==(const Directive&) const = default;
};

struct Document {
    std::vector<Directive> directives;
    std::vector<Node> nodes;
    bool operator==(const Document&) const = default;
};

// `message` is the whole display text, such as "could not parse Dockerfile: line 3, column 1:
// expected an instruction word" or "unable to parse Dockerfile: missing from image".
struct SyntaxError {
    std::string message;
    bool operator==(const SyntaxError&) const = default;
};

// Reads a whole Dockerfile. Text that is not UTF-8, or holds a NUL byte, is refused.
//
// Quotes and the escape character are removed from ARG, LABEL and ENV names and values as a
// shell would, except that an escape before "$" stays: variables are expanded later, and that
// step must still see which dollars were escaped. RUN, CMD, ENTRYPOINT, COPY, FROM and generic
// arguments stay as written.
std::expected<Document, SyntaxError> read(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
