#pragma once
// Fills a record from a YAML mapping by a table of its fields.
//
// Keys are handled in document order, so the first unknown or repeated key, or the first bad
// value, is the one reported; required fields are checked after the last key.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "yaml_filler.hpp"
#include "yaml_scalar.hpp"
#include "yaml_values.hpp"

namespace kelvo::builder::kimage::yaml {

template <typename Record>
struct FieldSpec {
    std::string_view key;
    Filled<void> (*read)(Filler&, NodeId, Record&);
    bool required = false;
    // Another key of the same field: giving both is giving the field twice.
    std::string_view same_as = {};
};

template <typename Record>
struct RecordSpec {
    std::string_view expected;  // "struct KStep", named when the value is not a mapping
    std::span<const FieldSpec<Record>> fields;
    bool skip_unknown = false;
};

// A field reader that stores what `Read` makes of the value in `Member`.
template <auto Member, auto Read, typename Record>
Filled<void> into(Filler& filler, NodeId id, Record& record) {
    auto value = Read(filler, id);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    record.*Member = std::move(*value);
    return {};
}

// "unknown field `{key}`, expected one of `a`, `b`, …"
inline std::string unknown_field_message(std::string_view key,
                                         std::span<const std::string_view> keys) {
    return fmt::format("unknown field `{}`, expected one of `{}`", key, fmt::join(keys, "`, `"));
}

template <typename Record>
Filled<Record> read_record(Filler& filler, NodeId id, const RecordSpec<Record>& spec) {
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    bool empty = is_empty_plain(node) && !filler.trying();
    if (!empty && node.kind != NodeKind::Mapping) {
        return std::unexpected(filler.type_error(node, spec.expected));
    }
    Record record{};
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; !empty && i + 1 < node.children.size(); i += 2) {
        auto key = read_text(filler, node.children[i]);
        if (!key) {
            return std::unexpected(std::move(key.error()));
        }
        const Node& key_node = filler.node(node.children[i]);
        auto field = std::ranges::find(spec.fields, *key, &FieldSpec<Record>::key);
        if (field == spec.fields.end()) {
            if (spec.skip_unknown) {
                continue;
            }
            std::vector<std::string_view> keys;
            std::ranges::transform(spec.fields, std::back_inserter(keys), &FieldSpec<Record>::key);
            return std::unexpected(filler.error(key_node, unknown_field_message(*key, keys)));
        }
        std::string_view name = field->same_as.empty() ? field->key : field->same_as;
        if (std::ranges::find(seen, name) != seen.end()) {
            return std::unexpected(filler.error(key_node, "duplicate field `" + *key + "`"));
        }
        seen.push_back(name);
        Filler::PathStep step(filler, field->key);
        if (auto read = field->read(filler, node.children[i + 1], record); !read) {
            return std::unexpected(std::move(read.error()));
        }
    }
    for (const auto& field : spec.fields) {
        if (field.required && std::ranges::find(seen, field.key) == seen.end()) {
            return std::unexpected(
                filler.error(node, "missing field `" + std::string(field.key) + "`"));
        }
    }
    return record;
}

}  // namespace kelvo::builder::kimage::yaml
