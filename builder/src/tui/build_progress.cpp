/*
 * Keeps the state the build view draws, folded from a stream of build events by apply_event.
 * Events may arrive for stages and instructions the plan never listed, so lists grow with default
 * placeholders, bounded by kMaxPlaceholders. current_stage and current_instruction pick what the
 * view shows: they follow the newest running work until choose_stage sets stage_chosen, which
 * stops that. OutputScroll keeps the output pane's position, either pinned to the tail or at a
 * fixed first line.
 */
#include "kelvo/builder/tui/build_progress.hpp"

#include <algorithm>
#include <kelvo/platform/log.hpp>
#include <type_traits>
#include <utility>

namespace kelvo::builder::tui {
namespace {

constexpr std::string_view kLogTarget = "kelvo_builder::tui::build_view";

// The first line of the last page of `count` lines in `rows` rows.
std::size_t last_page(std::size_t count, std::size_t rows) {
    // For example, 50 lines in 20 rows give 30; 10 lines in 20 rows give 0.
    return count > rows ? count - rows : 0;
}

// Grows `list` with default entries so that it holds `index`; false, and nothing changed,
// when that takes more placeholders than a real build could cause.
template <typename T>
bool reach(std::vector<T>& list, std::size_t index, std::string_view what) {
    if (index < list.size()) {
        return true;
    }
    // For example, a list of 2 asked for index 5 leaves a gap of 3 and is resized to 6, with
    // entries 2 to 4 as defaults.
    if (index - list.size() > kMaxPlaceholders) {
        platform::log::warn(kLogTarget, "Ignoring the start of {} {}: only {} known", what, index,
                            list.size());
        return false;
    }
    list.resize(index + 1);
    return true;
}

}  // namespace

std::size_t OutputScroll::first_shown(std::size_t count, std::size_t rows) const {
    const std::size_t last = last_page(count, rows);
    // Clamping to the last page keeps a stored first line valid after the row count grows.
    return follows_tail ? last : std::min(first, last);
}

void OutputScroll::move(ScrollMove move, std::size_t count, std::size_t rows) {
    const std::size_t last = last_page(count, rows);
    // Every move starts from the line actually shown, so a stale `first` or a tail-following view
    // moves from what is on screen.
    const std::size_t shown = first_shown(count, rows);
    // Zero rows still page by one line.
    const std::size_t page = std::max<std::size_t>(rows, 1);
    switch (move) {
        case ScrollMove::LineUp:
            // Subtracting at most `shown` keeps the unsigned index from wrapping below zero.
            first = shown - std::min<std::size_t>(shown, 1);
            break;
        case ScrollMove::LineDown:
            first = std::min(shown + 1, last);
            break;
        case ScrollMove::PageUp:
            first = shown - std::min(shown, page);
            break;
        case ScrollMove::PageDown:
            first = std::min(shown + page, last);
            break;
        case ScrollMove::Top:
            first = 0;
            break;
        case ScrollMove::Bottom:
            first = last;
            break;
    }
    // Reaching the last page by any move turns tail following back on; moving up from it turns it
    // off.
    follows_tail = first >= last;
}

Clock::duration BuildProgress::elapsed(Clock::time_point now) const {
    if (!started) {
        return Clock::duration::zero();
    }
    // The max keeps the result from going negative when `now` is earlier than the start.
    return ended.value_or(std::max(now, *started)) - *started;
}

const InstructionProgress* BuildProgress::running_instruction() const {
    if (current_stage >= stages.size()) {
        return nullptr;
    }
    const auto& instructions = stages[current_stage].instructions;
    // Null unless both indices are in range and that instruction is still Running.
    if (current_instruction >= instructions.size() ||
        instructions[current_instruction].status != InstructionStatus::Running) {
        return nullptr;
    }
    return &instructions[current_instruction];
}

void BuildProgress::apply_event(BuildEvent event, Clock::time_point now) {
    // The first event of any kind starts the clock.
    if (!started) {
        started = now;
    }
    std::visit(
        [this, now](auto&& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, BuildPlanned>) {
                // A plan replaces every stage seen so far; each instruction count is capped at
                // kMaxPlaceholders.
                stages.clear();
                for (PlannedStage& planned : e.stages) {
                    stages.push_back(
                        StageProgress{.base_image = std::move(planned.base_image),
                                      .name = std::move(planned.name),
                                      .instructions = std::vector<InstructionProgress>(
                                          std::min(planned.instructions, kMaxPlaceholders)),
                                      .complete = false});
                }
            } else if constexpr (std::is_same_v<E, StageStarted>) {
                // A stage start may add stages the plan did not list, but it can move the shown
                // stage only while the user has not chosen one.
                if (reach(stages, e.index, "stage")) {
                    StageProgress& stage = stages[e.index];
                    stage.base_image = std::move(e.base_image);
                    stage.name = std::move(e.name);
                    stage.started = true;
                    stage.complete = false;
                    if (!stage_chosen) {
                        current_stage = e.index;
                    }
                }
            } else if constexpr (std::is_same_v<E, InstructionStarted>) {
                // The stage must already exist; only its instruction list may grow.
                if (e.stage < stages.size() &&
                    reach(stages[e.stage].instructions, e.index, "instruction")) {
                    stages[e.stage].instructions[e.index] =
                        InstructionProgress{.text = std::move(e.text),
                                            .status = InstructionStatus::Running,
                                            .started = now,
                                            .elapsed = std::nullopt,
                                            .first_output = output.size()};
                    // Stages running at the same time: the list follows the shown one.
                    if (e.stage == current_stage) {
                        current_instruction = e.index;
                    }
                }
            } else if constexpr (std::is_same_v<E, Output>) {
                output.push_back(e.line, e.is_stderr);
            } else if constexpr (std::is_same_v<E, InstructionComplete>) {
                // Completion never grows a list; an unknown stage or instruction is dropped.
                if (e.stage < stages.size() && e.index < stages[e.stage].instructions.size()) {
                    InstructionProgress& instruction = stages[e.stage].instructions[e.index];
                    // A placeholder never started, so it has no time to show.
                    if (instruction.status == InstructionStatus::Running) {
                        instruction.elapsed = now - instruction.started;
                    }
                    instruction.status =
                        e.cached ? InstructionStatus::Cached : InstructionStatus::Complete;
                }
            } else if constexpr (std::is_same_v<E, StageComplete>) {
                if (e.index < stages.size()) {
                    stages[e.index].complete = true;
                    if (e.index == current_stage && !stage_chosen) {
                        // Finishing the shown stage hands the view to another running stage,
                        // unless the user chose the stage.
                        show_newest_running_stage();
                    }
                }
            } else if constexpr (std::is_same_v<E, BuildComplete>) {
                complete = true;
                ended = now;
                image_id = std::move(e.image_id);
            } else {
                // Any other event type fails to compile, so each BuildEvent alternative needs its
                // own branch.
                static_assert(std::is_same_v<E, BuildFailed>);
                complete = true;
                ended = now;
                error = std::move(e.error);
            }
        },
        event);
}

void BuildProgress::show_newest_running_stage() {
    // Scans from the highest index down, so the newest started stage that is not complete wins;
    // with none, nothing changes.
    for (std::size_t index = stages.size(); index-- > 0;) {
        const StageProgress& stage = stages[index];
        if (stage.started && !stage.complete) {
            current_stage = index;
            current_instruction = 0;
            // Points at the last instruction that left Pending, or at 0 when none has.
            for (std::size_t i = 0; i < stage.instructions.size(); ++i) {
                if (stage.instructions[i].status != InstructionStatus::Pending) {
                    current_instruction = i;
                }
            }
            return;
        }
    }
}

void BuildProgress::choose_stage(bool forward) {
    const auto shows = [this](std::size_t index) {
        current_stage = index;
        stage_chosen = true;
        current_instruction = 0;
        const auto& instructions = stages[index].instructions;
        for (std::size_t i = 0; i < instructions.size(); ++i) {
            if (instructions[i].status != InstructionStatus::Pending) {
                current_instruction = i;
            }
        }
    };
    if (forward) {
        // Skips stages that have not started; with none in that direction, the shown stage and
        // stage_chosen stay as they are.
        for (std::size_t index = current_stage + 1; index < stages.size(); ++index) {
            if (stages[index].started) {
                shows(index);
                return;
            }
        }
    } else {
        // The min keeps a current_stage past the end from reading outside the list.
        for (std::size_t index = std::min(current_stage, stages.size()); index-- > 0;) {
            if (stages[index].started) {
                shows(index);
                return;
            }
        }
    }
}

std::vector<std::size_t> BuildProgress::running_stages() const {
    std::vector<std::size_t> running;
    for (std::size_t index = 0; index < stages.size(); ++index) {
        if (stages[index].started && !stages[index].complete) {
            // Indices come out in ascending order.
            running.push_back(index);
        }
    }
    return running;
}

void BuildProgress::mark_lost(Clock::time_point now) {
    if (complete) {
        return;
    }
    complete = true;
    ended = now;
    // A result already known is kept; only a build with neither an image nor an error gets this
    // message.
    if (!error && !image_id) {
        error = "Build ended unexpectedly";
    }
}

}  // namespace kelvo::builder::tui
