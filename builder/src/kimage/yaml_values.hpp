#pragma once
// Readers of the plain value kinds of a record field: texts, maps, lists, flags and numbers.
//
// Outside an alternative's trial a text is any scalar as written, and a list or map written as
// nothing is empty (the null words are the wrong kind there). Optional values read null as
// absent.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/builder/kimage/types.hpp"
#include "yaml_filler.hpp"
#include "yaml_scalar.hpp"

namespace kelvo::builder::kimage::yaml {

template <typename T>
using ValueReader = Filled<T> (*)(Filler&, NodeId);

Filled<std::string> read_text(Filler& filler, NodeId id);
Filled<std::optional<std::string>> read_optional_text(Filler& filler, NodeId id);
Filled<KStringMap> read_map(Filler& filler, NodeId id);
Filled<std::optional<KStringMap>> read_optional_map(Filler& filler, NodeId id);
Filled<std::vector<std::string>> read_text_list(Filler& filler, NodeId id);
Filled<bool> read_flag(Filler& filler, NodeId id);
Filled<std::optional<std::uint32_t>> read_optional_u32(Filler& filler, NodeId id);

// An integer scalar from 0 to 65535.
std::optional<std::uint16_t> port_number(const Node& node);

// Null reads as absent; anything else as `read` makes of it.
template <typename T>
Filled<std::optional<T>> read_optional(Filler& filler, NodeId id, ValueReader<T> read) {
    if (is_null(filler.node(id))) {
        if (auto entered = filler.enter(id); !entered) {
            return std::unexpected(std::move(entered.error()));
        }
        return std::nullopt;
    }
    return read(filler, id);
}

template <typename T>
Filled<std::vector<T>> read_list(Filler& filler, NodeId id, ValueReader<T> read_element) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    std::vector<T> list;
    if (is_empty_plain(node) && !filler.trying()) {
        return list;
    }
    if (node.kind != NodeKind::Sequence) {
        return std::unexpected(filler.type_error(node, "a sequence"));
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Filler::PathStep step(filler, i);
        auto element = read_element(filler, node.children[i]);
        if (!element) {
            return std::unexpected(std::move(element.error()));
        }
        list.push_back(std::move(*element));
    }
    return list;
}

}  // namespace kelvo::builder::kimage::yaml
