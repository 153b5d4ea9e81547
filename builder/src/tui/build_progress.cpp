#include "kelvo/builder/tui/build_progress.hpp"

#include <algorithm>
#include <kelvo/platform/log.hpp>
#include <type_traits>
#include <utility>

namespace kelvo::builder::tui {
namespace {

constexpr std::string_view kLogTarget = "kelvo_builder::tui::build_view";

// The first line shown when the pane follows the tail of `count` lines.
std::size_t tail_mark(std::size_t count) {
    return count >= followed_rows ? count - followed_rows : 0;
}

// Grows `list` with default entries so that it holds `index`; false, and nothing changed,
// when that takes more placeholders than a real build could cause.
template <typename T>
bool reach(std::vector<T>& list, std::size_t index, std::string_view what) {
    if (index < list.size()) {
        return true;
    }
    if (index - list.size() > max_placeholders) {
        platform::log::warn(kLogTarget, "Ignoring the start of {} {}: only {} known", what, index,
                            list.size());
        return false;
    }
    list.resize(index + 1);
    return true;
}

}  // namespace

bool BuildProgress::follows_tail() const {
    return scroll >= tail_mark(output.size());
}

void BuildProgress::apply_event(BuildEvent event) {
    std::visit(
        [this](auto&& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, BuildPlanned>) {
                stages.clear();
                for (PlannedStage& planned : e.stages) {
                    stages.push_back(
                        StageProgress{.base_image = std::move(planned.base_image),
                                      .name = std::move(planned.name),
                                      .instructions = std::vector<InstructionProgress>(
                                          std::min(planned.instructions, max_placeholders)),
                                      .complete = false});
                }
            } else if constexpr (std::is_same_v<E, StageStarted>) {
                if (reach(stages, e.index, "stage")) {
                    StageProgress& stage = stages[e.index];
                    stage.base_image = std::move(e.base_image);
                    stage.name = std::move(e.name);
                    stage.complete = false;
                    current_stage = e.index;
                }
            } else if constexpr (std::is_same_v<E, InstructionStarted>) {
                if (e.stage < stages.size() &&
                    reach(stages[e.stage].instructions, e.index, "instruction")) {
                    stages[e.stage].instructions[e.index] = InstructionProgress{
                        .text = std::move(e.text), .status = InstructionStatus::Running};
                    current_instruction = e.index;
                }
            } else if constexpr (std::is_same_v<E, Output>) {
                const bool follow = follows_tail();
                output.push_back(OutputLine{.text = std::move(e.line), .is_stderr = e.is_stderr});
                if (follow) {
                    scroll = tail_mark(output.size());
                }
            } else if constexpr (std::is_same_v<E, InstructionComplete>) {
                if (e.stage < stages.size() && e.index < stages[e.stage].instructions.size()) {
                    stages[e.stage].instructions[e.index].status =
                        e.cached ? InstructionStatus::Cached : InstructionStatus::Complete;
                }
            } else if constexpr (std::is_same_v<E, StageComplete>) {
                if (e.index < stages.size()) {
                    stages[e.index].complete = true;
                }
            } else if constexpr (std::is_same_v<E, BuildComplete>) {
                complete = true;
                image_id = std::move(e.image_id);
            } else {
                static_assert(std::is_same_v<E, BuildFailed>);
                complete = true;
                error = std::move(e.error);
            }
        },
        event);
}

void BuildProgress::mark_lost() {
    if (complete) {
        return;
    }
    complete = true;
    if (!error && !image_id) {
        error = "Build ended unexpectedly";
    }
}

}  // namespace kelvo::builder::tui
