// Cutting the stage list down to what the target needs.

#include "stage_choice.hpp"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <variant>

namespace kelvo::builder {
namespace {

// How a stage refers to earlier ones.
enum class Use { Base, Copy, Mount };

// Calls `found(reference, use)` for every text of `stage` that may name an earlier stage.
void for_each_reference(const Stage& stage,
                        const std::function<void(const std::string&, Use)>& found) {
    // A FROM parsed as a stage reference is reported by its name. A registry image with neither
    // tag nor digest is reported too, and `referenced` then decides through `matches` whether any
    // earlier stage carries that name.
    if (const auto* base = std::get_if<ImageRef::Stage>(&stage.base_image.kind)) {
        found(base->name, Use::Base);
    } else if (const auto* registry = std::get_if<ImageRef::Registry>(&stage.base_image.kind);
               registry && !registry->tag && !registry->digest) {
        // A bare name is an earlier stage of that name when there is one.
        found(registry->image, Use::Base);
    }
    // A base text containing '$' is also reported in full, even when a kind above was reported
    // too. `referenced` treats any text with '$' as naming every earlier stage, because its value
    // is only known once arguments are expanded.
    if (stage.base_text.find('$') != std::string::npos) {
        found(stage.base_text, Use::Base);
    }
    // Only bind and cache mounts carry a `from`. The `if constexpr` skips every other mount kind,
    // so those mounts never name a stage.
    const auto mounts = [&](const std::vector<RunMount>& list) {
        for (const RunMount& mount : list) {
            std::visit(
                [&](const auto& kind) {
                    using K = std::decay_t<decltype(kind)>;
                    if constexpr (std::is_same_v<K, RunMount::Bind> ||
                                  std::is_same_v<K, RunMount::Cache>) {
                        if (kind.from) {
                            found(*kind.from, Use::Mount);
                        }
                    }
                },
                mount.kind);
        }
    };
    // This is held in a std::function so the lambda can call itself for ONBUILD, whose value wraps
    // another instruction. Nested ONBUILD steps are followed to any depth.
    const std::function<void(const Instruction&)> visit_instruction =
        [&](const Instruction& instruction) {
            if (const auto* copy = instruction.get_if<Instruction::Copy>()) {
                if (copy->value.from) {
                    found(*copy->value.from, Use::Copy);
                }
            } else if (const auto* run = instruction.get_if<Instruction::Run>()) {
                mounts(run->value.mounts);
            } else if (const auto* onbuild = instruction.get_if<Instruction::Onbuild>()) {
                visit_instruction(*onbuild->value);
            }
        };
    // The same reference may reach `found` several times, once per step that uses it. The callers
    // only set flags, so repeats change nothing.
    for (const Instruction& instruction : stage.instructions) {
        visit_instruction(instruction);
    }
}

// The earlier stages (positions before `position` in `stages`) that `reference` may name.
std::vector<std::size_t> referenced(const std::vector<Stage>& stages, std::size_t position,
                                    const std::string& reference) {
    std::vector<std::size_t> found;
    for (std::size_t earlier = 0; earlier < position; ++earlier) {
        // Only positions before `position` are checked, so a stage never depends on itself or on a
        // later one. For example, "$X" at position 3 gives {0,1,2}, while a plain name gives each
        // earlier stage that `matches` it, which may be none.
        if (reference.find('$') != std::string::npos || stages[earlier].matches(reference)) {
            found.push_back(earlier);
        }
    }
    return found;
}

}  // namespace

Result<std::vector<Stage>> choose_stages(const std::vector<Stage>& stages,
                                         const std::optional<std::string>& target) {
    // An empty list gives an empty choice even when a target is set, so StageNotFound is never
    // returned for it.
    if (stages.empty()) {
        return std::vector<Stage>{};
    }
    std::size_t last = stages.size() - 1;
    if (target) {
        // find_if stops at the first match, so when two stages match the target, the earlier one
        // is chosen.
        const auto found = std::ranges::find_if(
            stages, [&](const Stage& stage) { return stage.matches(*target); });
        if (found == stages.end()) {
            return std::unexpected(BuildError::StageNotFound{*target});
        }
        last = static_cast<std::size_t>(found - stages.begin());
    }
    // Stages after `last` are never built, because `needed` only covers positions 0..last.
    std::vector<bool> needed(last + 1, false);
    needed[last] = true;
    // Walks from `last` down to 0, and the `position-- > 0` form stops after 0 without wrapping
    // the unsigned counter. References only point backwards, so a stage is always marked before
    // the loop reaches it, and one pass finds everything needed. For example, take 0 as a base, 1
    // FROM 0, 2 unrelated and 3 as the target copying from 1. The loop marks 3, then 1, skips 2
    // and marks 0.
    for (std::size_t position = last + 1; position-- > 0;) {
        if (!needed[position]) {
            continue;
        }
        for_each_reference(stages[position], [&](const std::string& reference, Use) {
            for (const std::size_t earlier : referenced(stages, position, reference)) {
                needed[earlier] = true;
            }
        });
    }
    // Kept in file order. The functions below index this new list, so their positions differ from
    // those in `stages` whenever a stage was dropped.
    std::vector<Stage> chosen;
    for (std::size_t position = 0; position <= last; ++position) {
        if (needed[position]) {
            chosen.push_back(stages[position]);
        }
    }
    return chosen;
}

// References are checked again against `chosen`, so every index returned is a position in the
// chosen list.
std::vector<std::vector<std::size_t>> stage_dependencies(const std::vector<Stage>& chosen) {
    std::vector<std::vector<std::size_t>> dependencies(chosen.size());
    for (std::size_t position = 0; position < chosen.size(); ++position) {
        // `uses` removes duplicates: a stage named several times is listed once, and the loop
        // below lists positions in ascending order.
        std::vector<bool> uses(position, false);
        for_each_reference(chosen[position], [&](const std::string& reference, Use) {
            for (const std::size_t earlier : referenced(chosen, position, reference)) {
                uses[earlier] = true;
            }
        });
        for (std::size_t earlier = 0; earlier < position; ++earlier) {
            if (uses[earlier]) {
                dependencies[position].push_back(earlier);
            }
        }
    }
    return dependencies;
}

// Only FROM references count here. Position 0 always stays false, because `referenced` finds
// nothing before it.
std::vector<bool> based_on_stages(const std::vector<Stage>& chosen) {
    std::vector<bool> based(chosen.size(), false);
    for (std::size_t position = 0; position < chosen.size(); ++position) {
        for_each_reference(chosen[position], [&](const std::string& reference, Use use) {
            if (use == Use::Base && !referenced(chosen, position, reference).empty()) {
                based[position] = true;
            }
        });
    }
    return based;
}

std::vector<StageOutputs> stage_outputs(const std::vector<Stage>& chosen) {
    std::vector<StageOutputs> outputs(chosen.size());
    // Starts at 1 because the first stage cannot reference anything. Nothing comes after the last
    // stage, so its outputs stay false.
    for (std::size_t position = 1; position < chosen.size(); ++position) {
        for_each_reference(chosen[position], [&](const std::string& reference, Use use) {
            for (const std::size_t earlier : referenced(chosen, position, reference)) {
                StageOutputs& output = outputs[earlier];
                // A reference worked out only when the stage runs may be any use.
                if (use != Use::Copy || reference.find('$') != std::string::npos) {
                    output.image = true;
                }
                if (use == Use::Copy) {
                    output.container = true;
                }
            }
        });
    }
    return outputs;
}

}  // namespace kelvo::builder
