/*
 * Implements the Filler's reading budget and its messages. The constructor sizes the budget from
 * the tree, enter spends it on each visit, and error puts the current path in front of the
 * message.
 */
#include "yaml_filler.hpp"

#include <fmt/format.h>

#include "yaml_scalar.hpp"

namespace kelvo::builder::kimage::yaml {
namespace {

// A node costs 1, and a scalar also costs its byte length. For example, scalar "abc" costs 4, and
// a mapping of any size costs 1.
std::size_t cost_of(const Node& node) {
    return 1 + (node.kind == NodeKind::Scalar ? node.value.size() : 0);
}

}  // namespace

Filler::Filler(const Tree& tree) : tree_(tree) {
    std::size_t held = 0;
    for (const Node& node : tree.nodes) {
        held += cost_of(node);
    }
    // A tree made of a mapping and the scalars "a" and "bc" holds 1 + 2 + 3 = 6, which gives a
    // limit of 100006.
    limit_ = held + kAliasAllowance;
    budget_ = limit_;
}

Filled<const Node*> Filler::enter(NodeId id) {
    const Node& visited = node(id);
    std::size_t cost = cost_of(visited);
    // On refusal the budget is left unchanged and limit is set, so the readers of alternatives
    // pass the refusal on instead of trying another shape.
    if (cost > budget_) {
        FillError refusal =
            error(visited, fmt::format("aliases expand the document beyond the reading limit of {} "
                                       "nodes and scalar bytes",
                                       limit_));
        refusal.limit = true;
        return std::unexpected(std::move(refusal));
    }
    budget_ -= cost;
    return &visited;
}

FillError Filler::error(const Node& at, std::string_view message) const {
    std::string where = path();
    return FillError{.error =
                         located(at.mark, fmt::format("{}{}{}", where.empty() ? "" : where + ": ",
                                                      message, position_suffix(at.mark)))};
}

FillError Filler::type_error(const Node& at, std::string_view expected) const {
    return error(at, fmt::format("invalid type: {}, expected {}", describe(at), expected));
}

std::string Filler::path() const {
    std::string text;
    for (const auto& step : path_) {
        if (const auto* key = std::get_if<std::string_view>(&step)) {
            if (!text.empty()) {
                text += '.';
            }
            text += *key;
        } else {
            // Indices follow without a dot, so the keys stages, builder and steps and the index 2
            // give "stages.builder.steps[2]".
            text += fmt::format("[{}]", std::get<std::size_t>(step));
        }
    }
    return text;
}

}  // namespace kelvo::builder::kimage::yaml
