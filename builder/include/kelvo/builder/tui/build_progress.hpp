#pragma once
// The progress model of a running build: what the build's events have said so far.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/events.hpp"

namespace kelvo::builder::tui {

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

    bool operator==(const InstructionProgress&) const = default;
};

struct StageProgress {
    std::string base_image;
    std::optional<std::string> name;
    std::vector<InstructionProgress> instructions;
    bool complete = false;

    bool operator==(const StageProgress&) const = default;
};

struct OutputLine {
    std::string text;
    bool is_stderr = false;

    bool operator==(const OutputLine&) const = default;
};

// The output pane is assumed to show this many rows when the model decides whether to follow
// the tail; the owner's scroll keys stop at the same mark.
inline constexpr std::size_t followed_rows = 10;

// A start event may add at most this many placeholders. The engine announces stages and
// instructions in order, so a larger gap is a bogus index that must not exhaust memory.
inline constexpr std::size_t max_placeholders = 4096;

// Owned and changed by the display's thread only; the owner's scroll keys change `scroll`
// directly.
struct BuildProgress {
    std::vector<StageProgress> stages;
    std::vector<OutputLine> output;  // every line, as it arrived; never trimmed
    std::optional<std::string> error;
    std::optional<std::string> image_id;
    std::size_t current_stage = 0;
    std::size_t current_instruction = 0;
    std::size_t scroll = 0;  // first output line shown
    bool complete = false;

    // Mirrors one event. Events naming a stage or instruction the model does not hold are
    // ignored, except starts, which fill the gap before them with placeholders.
    void apply_event(BuildEvent event);

    // The event source has gone: a build that has not ended is shown as failed.
    void mark_lost();

    // True while `scroll` is at the tail mark (or beyond it), so new lines keep it there.
    [[nodiscard]] bool follows_tail() const;

    bool operator==(const BuildProgress&) const = default;
};

}  // namespace kelvo::builder::tui
