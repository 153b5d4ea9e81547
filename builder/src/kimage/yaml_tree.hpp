#pragma once
// A YAML document as a tree of nodes, built from libyaml's events.
//
// Nodes live in one vector and refer to their children by index, so an alias is just a second
// reference to its anchored node: building costs no more than the text, and nothing is ever
// walked or destroyed recursively. Whoever walks the tree must bound the work aliases can
// multiply (see yaml_filler.hpp).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/located_error.hpp"

namespace kelvo::builder::kimage::yaml {

// Containers may nest this deep; one level more is refused.
inline constexpr std::size_t kMaxDepth = 128;

// A position shown to people: both counted from 1.
struct Mark {
    std::size_t line = 1;
    std::size_t column = 1;
};

enum class NodeKind { Scalar, Sequence, Mapping };
enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

using NodeId = std::size_t;

struct Node {
    NodeKind kind = NodeKind::Scalar;
    ScalarStyle style = ScalarStyle::Plain;  // scalars only
    std::string tag{};    // as resolved by libyaml ("tag:yaml.org,2002:str"); empty when none
    std::string value{};  // scalars only
    std::vector<NodeId> children{};  // a sequence's items; a mapping's key, value, key, value, …
    Mark mark{};
};

struct Tree {
    std::vector<Node> nodes{};
    NodeId root = 0;
};

// Reads a text holding exactly one document. Fails with the message to show: libyaml's syntax
// errors with their position, "EOF while parsing a value" when there is no document, and the
// refusals of a second document, nesting beyond kMaxDepth, an undefined alias and an alias
// inside the node it names.
std::expected<Tree, LocatedError> parse_tree(std::string_view text);

// " at line 3 column 7"
std::string position_suffix(Mark mark);

// `message` (which names the place itself) at `mark`.
LocatedError located(Mark mark, std::string message);

}  // namespace kelvo::builder::kimage::yaml
