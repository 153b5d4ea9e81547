/*
 * Reads the basic field kinds of a record out of the tree through a Filler. Each reader first
 * calls filler.enter on its node, which may refuse, then checks the node's kind and scalar type
 * and reports a mismatch through filler.type_error. Maps and lists read each element with
 * read_text or the given reader, while a PathStep names the key or index during that read. Whether
 * the filler is trying an alternative decides what counts as text and whether an empty plain
 * scalar is an empty map or list.
 */
#include "yaml_values.hpp"

#include <fmt/format.h>

#include <limits>

namespace kelvo::builder::kimage::yaml {
namespace {

Filled<std::uint32_t> read_u32(Filler& filler, NodeId id) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    // Only an integer-typed scalar passes; "5.0" or a quoted "5" is a type error, not an invalid
    // value.
    if (node.kind != NodeKind::Scalar || scalar_type(node) != ScalarType::Int) {
        return std::unexpected(filler.type_error(node, "u32"));
    }
    auto value = unsigned_value(node);
    // Negative numbers and numbers above 4294967295 land here: "-1" and "4294967296" are invalid
    // values, while "-0" reads as 0.
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(filler.error(
            node, fmt::format("invalid value: integer `{}`, expected u32", node.value)));
    }
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

Filled<std::string> read_text(Filler& filler, NodeId id) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    // Outside a trial any scalar is taken as written, so plain 123 reads as "123"; during a trial
    // only a string-typed scalar counts.
    if (node.kind != NodeKind::Scalar || (filler.trying() && !is_string(node))) {
        return std::unexpected(filler.type_error(node, "a string"));
    }
    return node.value;
}

Filled<std::optional<std::string>> read_optional_text(Filler& filler, NodeId id) {
    return read_optional<std::string>(filler, id, read_text);
}

Filled<KStringMap> read_map(Filler& filler, NodeId id) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    KStringMap map;
    if (is_empty_plain(node) && !filler.trying()) {
        return map;
    }
    if (node.kind != NodeKind::Mapping) {
        return std::unexpected(filler.type_error(node, "a map"));
    }
    // Children alternate key, value; i + 1 < size stops before any trailing key without a value.
    for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
        auto key = read_text(filler, node.children[i]);
        if (!key) {
            return std::unexpected(std::move(key.error()));
        }
        // The step names the key's raw text and lasts to the end of the loop body, so it covers
        // only the value's errors; the key was read before it existed.
        Filler::PathStep step(filler, filler.node(node.children[i]).value);
        auto value = read_text(filler, node.children[i + 1]);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        map.insert_or_assign(std::move(*key), std::move(*value));  // a repeated key: last wins
    }
    return map;
}

Filled<std::optional<KStringMap>> read_optional_map(Filler& filler, NodeId id) {
    return read_optional<KStringMap>(filler, id, read_map);
}

Filled<std::vector<std::string>> read_text_list(Filler& filler, NodeId id) {
    return read_list<std::string>(filler, id, read_text);
}

Filled<bool> read_flag(Filler& filler, NodeId id) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    if (node.kind != NodeKind::Scalar || scalar_type(node) != ScalarType::Bool) {
        return std::unexpected(filler.type_error(node, "a boolean"));
    }
    // scalar_type has already limited the text to the six boolean words, so the first letter
    // decides: 't' or 'T' means true.
    return node.value.front() == 't' || node.value.front() == 'T';
}

Filled<std::optional<std::uint32_t>> read_optional_u32(Filler& filler, NodeId id) {
    return read_optional<std::uint32_t>(filler, id, read_u32);
}

std::optional<std::uint16_t> port_number(const Node& node) {
    auto value = unsigned_value(node);
    // Anything that is not a non-negative integer, or is above 65535, gives none; 0 is accepted.
    if (!value || *value > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

}  // namespace kelvo::builder::kimage::yaml
