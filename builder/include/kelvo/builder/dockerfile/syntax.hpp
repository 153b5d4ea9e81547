#pragma once
// The Dockerfile syntax reader: text in, instruction nodes with their line numbers out.
//
// It follows the published Dockerfile syntax: parser directives at the top, comments, the
// escape character and line continuations, JSON exec forms, flags, here-documents, instruction
// words in any letter case. FROM, ARG, LABEL, RUN, ENTRYPOINT, CMD, COPY, ADD, ENV and ONBUILD
// come back with their structure; every other instruction comes back generic, with its word as
// written. It knows nothing of the build model (see parser.hpp).
//
// Time is linear in the size of the text and nothing recurses on it.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kelvo/builder/box.hpp"
#include "kelvo/builder/located_error.hpp"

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

// "--name=value"; a bare "--name" (a switch such as --link, or a flag the reader does not know)
// has an empty value.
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

// A here-document: a word "<<EOF" (or "<<-EOF", or with the delimiter quoted) in RUN, COPY
// or ADD takes the lines after the instruction, up to the first line that is its delimiter.
// Several on one instruction take their lines one after the other.
struct Heredoc {
    std::string marker;       // the word that opened it, as written: "<<-'EOF'"
    std::string delimiter;    // quotes and escape characters removed: "EOF"
    bool quoted = false;      // some part of the delimiter was quoted: the body is not expanded
    bool strip_tabs = false;  // "<<-": leading tabs do not count
    std::vector<std::string> lines;  // the body, as written, without line breaks
    std::string terminator;          // the line that ended it, as written

    // The body as the reading program gets it: each line with a line break, leading tabs
    // removed for "<<-".
    std::string content() const;

    bool operator==(const Heredoc&) const = default;
};

// The leading "--name=value" words are flags (such as --mount=…); the command follows them.
struct RunNode {
    std::vector<Flag> flags;
    CommandForm command;
    std::vector<Heredoc> heredocs;  // in the order of their markers in the command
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

// The sources, then the destination; heredoc markers are not among the paths. There is a
// destination and at least one source or heredoc.
struct CopyNode {
    std::vector<Flag> flags;
    std::vector<std::string> paths;
    std::vector<Heredoc> heredocs;
    bool operator==(const CopyNode&) const = default;
};

// As COPY.
struct AddNode {
    std::vector<Flag> flags;
    std::vector<std::string> paths;
    std::vector<Heredoc> heredocs;
    bool operator==(const AddNode&) const = default;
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

struct Node;

// "ONBUILD <trigger>": the trigger read as an instruction of its own, any but ONBUILD, FROM
// and MAINTAINER. An ARG trigger declares one name.
struct OnbuildNode {
    std::string text;  // the trigger as written, continuations joined: "RUN echo hi"
    Box<Node> trigger;
    bool operator==(const OnbuildNode&) const = default;
};

using NodeKind = std::variant<FromNode, ArgNode, LabelNode, RunNode, EntrypointNode, CmdNode,
                              CopyNode, AddNode, EnvNode, OnbuildNode, GenericNode>;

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

// What the reader refused and where, with the message alone: "expected a command after RUN",
// "invalid UTF-8".
using SyntaxError = LocatedError;

// Reads a whole Dockerfile. Text that is not UTF-8, or holds a NUL byte, is refused.
//
// Quotes and the escape character are removed from ARG, LABEL and ENV names and values as a
// shell would, except that an escape before "$" stays: variables are expanded later, and that
// step must still see which dollars were escaped. A "$" inside single quotes comes out escaped
// in the same way, since single quotes forbid expansion: ENV A='$B' gives the value \$B. RUN,
// CMD, ENTRYPOINT, COPY, ADD, FROM and generic arguments, flags and heredocs stay as written.
std::expected<Document, SyntaxError> read(std::string_view text);

}  // namespace kelvo::builder::dockerfile::syntax
