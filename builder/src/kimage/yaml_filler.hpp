#pragma once
// The state of one walk over a YAML tree that fills records: where the walk is (for
// messages), whether an alternative is being tried, and how much work is left.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "yaml_tree.hpp"

namespace kelvo::builder::kimage::yaml {

// Reading may visit at most this much more than the document holds (a node counts 1, a
// scalar also its length). A document without aliases never needs more than it holds; the
// allowance lets aliases repeat parts of it, but not multiply them without bound.
inline constexpr std::size_t kAliasAllowance = 100'000;

struct FillError {
    LocatedError error{};
    // Set when the document is refused as a whole; a failed alternative must not hide it.
    bool limit = false;
};

template <typename T>
using Filled = std::expected<T, FillError>;

class Filler {
  public:
    explicit Filler(const Tree& tree);

    const Tree& tree() const { return tree_; }
    const Node& node(NodeId id) const { return tree_.nodes[id]; }

    // Charges one visit of `id`; fails once the reading budget is spent.
    Filled<const Node*> enter(NodeId id);

    // A failure about `at`, with the current path in front and the position of `at` behind.
    FillError error(const Node& at, std::string_view message) const;
    // "invalid type: {found}, expected {expected}"
    FillError type_error(const Node& at, std::string_view expected) const;

    // Inside an alternative's trial only a YAML string counts as text, and nothing but a real
    // sequence or mapping counts as a list, map or record.
    bool trying() const { return trying_; }

    class Trial {
      public:
        explicit Trial(Filler& filler) : filler_(filler), outer_(filler.trying_) {
            filler.trying_ = true;
        }
        ~Trial() { filler_.trying_ = outer_; }
        Trial(const Trial&) = delete;
        Trial& operator=(const Trial&) = delete;

      private:
        Filler& filler_;
        bool outer_;
    };

    // Extends the path by a key ("stages.builder") or an index ("steps[2]") while it lives.
    class PathStep {
      public:
        PathStep(Filler& filler, std::string_view key) : filler_(filler) {
            filler.path_.emplace_back(key);
        }
        PathStep(Filler& filler, std::size_t index) : filler_(filler) {
            filler.path_.emplace_back(index);
        }
        ~PathStep() { filler_.path_.pop_back(); }
        PathStep(const PathStep&) = delete;
        PathStep& operator=(const PathStep&) = delete;

      private:
        Filler& filler_;
    };

  private:
    std::string path() const;

    const Tree& tree_;
    std::vector<std::variant<std::string_view, std::size_t>> path_;
    std::size_t budget_ = 0;
    std::size_t limit_ = 0;
    bool trying_ = false;
};

}  // namespace kelvo::builder::kimage::yaml
