#pragma once
// The progress model of a running build: what the build's events have said so far.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/events.hpp"
#include "kelvo/builder/tui/output_lines.hpp"

namespace kelvo::builder::tui {

// The model measures times itself, as the events arrive: the display sees a step end within
// one frame of the engine.
using Clock = std::chrono::steady_clock;

enum class InstructionStatus {
    Pending,  // a placeholder for an instruction not yet announced
    Running,
    Complete,
    Cached,
};

[[nodiscard]] constexpr bool is_finished(InstructionStatus status) {
    return status == InstructionStatus::Complete || status == InstructionStatus::Cached;
}

struct InstructionProgress {
    std::string text;
    InstructionStatus status = InstructionStatus::Pending;
    Clock::time_point started{};
    // Set once the instruction has finished.
    std::optional<Clock::duration> elapsed{};
    // The first line of `BuildProgress::output` that came after the instruction started.
    std::size_t first_output = 0;

    bool operator==(const InstructionProgress&) const = default;
};

struct StageProgress {
    std::string base_image;
    std::optional<std::string> name;
    std::vector<InstructionProgress> instructions;
    bool started = false;
    bool complete = false;

    bool operator==(const StageProgress&) const = default;
};

enum class ScrollMove { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

// Where a pane of output lines stands: following the tail, so new lines stay in view, or held
// at a first line. The pane's height is known only when it is drawn, so moves take it.
struct OutputScroll {
    std::size_t first = 0;  // first line shown while not following
    bool follows_tail = true;

    // The first line a pane of `rows` rows shows out of `count` lines.
    [[nodiscard]] std::size_t first_shown(std::size_t count, std::size_t rows) const;
    // Moves from what a pane of `rows` rows shows; reaching the last page follows the tail
    // again.
    void move(ScrollMove move, std::size_t count, std::size_t rows);

    bool operator==(const OutputScroll&) const = default;
};

// A start event may add at most this many placeholders. The engine announces stages and
// instructions in order, so a larger gap is a bogus index that must not exhaust memory.
inline constexpr std::size_t kMaxPlaceholders = 4096;

// Owned and changed by the display's thread only; the owner's scroll keys move `scroll`.
struct BuildProgress {
    std::vector<StageProgress> stages;
    OutputLines output;  // every line, as it arrived
    std::optional<std::string> error;
    std::optional<std::string> image_id;
    std::size_t current_stage = 0;
    std::size_t current_instruction = 0;
    // Set once the user picks the shown stage: a stage starting later no longer takes over.
    bool stage_chosen = false;
    OutputScroll scroll;
    bool complete = false;
    // Set by the first event and by the end of the build.
    std::optional<Clock::time_point> started;
    std::optional<Clock::time_point> ended;

    // Mirrors one event, which arrived at `now`. Events naming a stage or instruction the
    // model does not hold are ignored, except starts, which fill the gap before them with
    // placeholders.
    void apply_event(BuildEvent event, Clock::time_point now = Clock::now());

    // The event source has gone: a build that has not ended is shown as failed.
    void mark_lost(Clock::time_point now = Clock::now());

    // The stages started and not complete, in file order: more than one when stages run at
    // the same time.
    [[nodiscard]] std::vector<std::size_t> running_stages() const;

    // When the shown stage completes while others still run, the list follows the newest of
    // them.
    void show_newest_running_stage();

    // Shows the started stage before (`forward` false) or after the shown one, if any, and
    // keeps it shown.
    void choose_stage(bool forward);

    // From the first event to the end of the build, or to `now` while it runs; zero before
    // any event.
    [[nodiscard]] Clock::duration elapsed(Clock::time_point now) const;

    // The instruction that was running when the build ended, if one was.
    [[nodiscard]] const InstructionProgress* running_instruction() const;

    bool operator==(const BuildProgress&) const = default;
};

}  // namespace kelvo::builder::tui
