/*
 * Builds a Tree from YAML text by pulling libyaml events one at a time and handing each to
 * TreeBuilder, which appends nodes to a flat vector and links them by index. TreeBuilder keeps a
 * stack of open containers. Each new node, or each node an alias names, becomes a child of the
 * innermost open container, or the root when none is open. Anchors map names to node ids, so an
 * alias reuses an id instead of copying a subtree. parse_tree stops at the first libyaml error or
 * builder refusal and returns it as a LocatedError.
 */
#include "yaml_tree.hpp"

#include <fmt/format.h>
#include <yaml.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kelvo::builder::kimage::yaml {
namespace {

// Pairs yaml_parser_initialize with yaml_parser_delete; copying is deleted so the delete runs
// exactly once.
class Parser {
  public:
    explicit Parser(std::string_view text) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
    ~Parser() { yaml_parser_delete(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    yaml_parser_t* get() { return &parser_; }

  private:
    yaml_parser_t parser_{};
};

// Owns one event, and yaml_event_delete frees its strings when the Event leaves scope.
class Event {
  public:
    Event() = default;
    ~Event() { yaml_event_delete(&event_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    yaml_event_t* get() { return &event_; }
    const yaml_event_t& operator*() const { return event_; }

  private:
    yaml_event_t event_{};
};

Mark mark_of(const yaml_mark_t& mark) {
    return Mark{mark.line + 1, mark.column + 1};
}

// At the problem's place; a reader error (bad encoding) knows only its byte.
LocatedError syntax_error(const yaml_parser_t& parser) {
    // A null problem text is reported as running out of memory.
    const char* problem = parser.problem != nullptr ? parser.problem : "out of memory";
    // A reader error carries only problem_offset, so no line or column is set.
    if (parser.error == YAML_READER_ERROR) {
        return LocatedError{.message =
                                fmt::format("{} at byte {}", problem, parser.problem_offset)};
    }
    const auto mark = mark_of(parser.problem_mark);
    std::string message = problem + position_suffix(mark);
    // The context names what was being read when the problem arose, with its own start position
    // appended after the problem's.
    if (parser.context != nullptr) {
        message +=
            fmt::format(", {}{}", parser.context, position_suffix(mark_of(parser.context_mark)));
    }
    return located(mark, std::move(message));
}

// Tags and anchors are optional in events and arrive as null pointers; null becomes the empty
// string.
std::string text_of(const yaml_char_t* text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

ScalarStyle style_of(yaml_scalar_style_t style) {
    switch (style) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE:
            return ScalarStyle::SingleQuoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
            return ScalarStyle::DoubleQuoted;
        case YAML_LITERAL_SCALAR_STYLE:
            return ScalarStyle::Literal;
        case YAML_FOLDED_SCALAR_STYLE:
            return ScalarStyle::Folded;
        default:
            // Any unlisted style, including libyaml's "any" style, becomes Plain, so scalar_type
            // resolves the text.
            return ScalarStyle::Plain;
    }
}

// Turns the event stream of one document into a Tree.
class TreeBuilder {
  public:
    // Consumes one event; a message when the document must be refused.
    std::optional<LocatedError> add(const yaml_event_t& event) {
        switch (event.type) {
            case YAML_DOCUMENT_START_EVENT:
                // The first document start is accepted; only a second one is refused, at that
                // second document's position.
                if (seen_document_) {
                    return located(mark_of(event.start_mark),
                                   "deserializing from YAML containing more than one document is "
                                   "not supported");
                }
                seen_document_ = true;
                return std::nullopt;
            case YAML_SCALAR_EVENT: {
                const auto& scalar = event.data.scalar;
                // The value is built from the pointer and its length rather than read as a C
                // string, so a scalar that holds a NUL byte keeps its full text.
                Node node{.kind = NodeKind::Scalar,
                          .style = style_of(scalar.style),
                          .tag = text_of(scalar.tag),
                          .value = std::string(reinterpret_cast<const char*>(scalar.value),
                                               scalar.length),
                          .mark = mark_of(event.start_mark)};
                attach(add_node(std::move(node), scalar.anchor));
                return std::nullopt;
            }
            case YAML_SEQUENCE_START_EVENT:
                return open(NodeKind::Sequence, event.data.sequence_start.tag,
                            event.data.sequence_start.anchor, event.start_mark);
            case YAML_MAPPING_START_EVENT:
                return open(NodeKind::Mapping, event.data.mapping_start.tag,
                            event.data.mapping_start.anchor, event.start_mark);
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                // Each end matches the start event that pushed its container, so the pop closes
                // that container.
                open_.pop_back();
                return std::nullopt;
            case YAML_ALIAS_EVENT:
                return alias(text_of(event.data.alias.anchor), mark_of(event.start_mark));
            // Stream start, document end and other events add no node.
            default:
                return std::nullopt;
        }
    }

    bool seen_document() const { return seen_document_; }
    Tree take() { return std::move(tree_); }

  private:
    std::optional<LocatedError> open(NodeKind kind, const yaml_char_t* tag,
                                     const yaml_char_t* anchor, const yaml_mark_t& start) {
        // open_ holds every container still open, so its size is the current depth; with kMaxDepth
        // at 128, the 129th nested container is refused.
        if (open_.size() == kMaxDepth) {
            return located(mark_of(start), fmt::format("nesting deeper than {} levels{}", kMaxDepth,
                                                       position_suffix(mark_of(start))));
        }
        NodeId id =
            add_node(Node{.kind = kind, .tag = text_of(tag), .mark = mark_of(start)}, anchor);
        // The container is attached to its parent before it is pushed, so it joins its parent's
        // children and then collects its own.
        attach(id);
        open_.push_back(id);
        return std::nullopt;
    }

    std::optional<LocatedError> alias(const std::string& anchor, Mark mark) {
        auto found = anchors_.find(anchor);
        // An anchor enters anchors_ only once its node has been added, so an alias to an anchor
        // that appears later is undefined.
        if (found == anchors_.end()) {
            return located(
                mark, fmt::format("found undefined alias `{}`{}", anchor, position_suffix(mark)));
        }
        // An alias inside the node it names would make the tree a cycle.
        if (std::ranges::find(open_, found->second) != open_.end()) {
            return located(mark,
                           fmt::format("recursive alias `{}` refers to a node that contains it{}",
                                       anchor, position_suffix(mark)));
        }
        // The same id may now sit under several parents; the anchored subtree is never copied.
        attach(found->second);
        return std::nullopt;
    }

    NodeId add_node(Node node, const yaml_char_t* anchor) {
        // Ids are vector positions given out in event order, so a new node's id is larger than
        // every id before it.
        NodeId id = tree_.nodes.size();
        tree_.nodes.push_back(std::move(node));
        if (anchor != nullptr) {
            anchors_[text_of(anchor)] = id;  // a later anchor of the same name wins
        }
        return id;
    }

    void attach(NodeId id) {
        if (open_.empty()) {
            // With no container open, the node is the document's top value.
            tree_.root = id;
        } else {
            tree_.nodes[open_.back()].children.push_back(id);
        }
    }

    Tree tree_;
    // Ids of the containers still open, outermost first; these are exactly the ancestors of the
    // next node.
    std::vector<NodeId> open_;
    // Anchor name to the id of the node it was last placed on.
    std::unordered_map<std::string, NodeId> anchors_;
    bool seen_document_ = false;
};

}  // namespace

std::string position_suffix(Mark mark) {
    return fmt::format(" at line {} column {}", mark.line, mark.column);
}

LocatedError located(Mark mark, std::string message) {
    return LocatedError{.line = mark.line, .column = mark.column, .message = std::move(message)};
}

std::expected<Tree, LocatedError> parse_tree(std::string_view text) {
    Parser parser(text);
    TreeBuilder builder;
    for (;;) {
        // A fresh Event in each turn, so each event is freed before the next is parsed.
        Event event;
        if (yaml_parser_parse(parser.get(), event.get()) == 0) {
            return std::unexpected(syntax_error(*parser.get()));
        }
        // STREAM_END is the last event, so stopping before the builder sees it loses nothing.
        if ((*event).type == YAML_STREAM_END_EVENT) {
            break;
        }
        if (auto refusal = builder.add(*event)) {
            return std::unexpected(std::move(*refusal));
        }
    }
    // Empty or comment-only text gives a stream start and end with no document between them.
    if (!builder.seen_document()) {
        return std::unexpected(LocatedError{.message = "EOF while parsing a value"});
    }
    return builder.take();
}

}  // namespace kelvo::builder::kimage::yaml
