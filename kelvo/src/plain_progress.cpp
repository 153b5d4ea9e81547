/*
 * Formats build events as lines for people, plus the closing summary of a successful build.
 * PlainProgress keeps state. BuildPlanned stores the stage list, which later marks use to show
 * totals such as "[2/3]" and "STEP 4/6". StageStarted and InstructionStarted record the `now` they
 * were given, so the matching completion line can print its elapsed time. Events must therefore
 * arrive in build order, and the caller supplies the clock, which keeps the output deterministic.
 * Colour is fixed at construction, and use_colour computes the usual choice.
 */
#include "plain_progress.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <type_traits>
#include <variant>

namespace kelvo::tool {
namespace {

constexpr std::string_view kStageStyle = "1;36";
constexpr std::string_view kStepStyle = "1";
constexpr std::string_view kDoneStyle = "32";

}  // namespace

// An empty NO_COLOR counts as unset, so only a non-empty value turns colour off: "" keeps colour,
// "1" removes it.
bool use_colour(bool auto_mode, bool output_is_terminal, const char* no_color) {
    return auto_mode && output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

// The reset comes before the newline, so a style never carries into the next line.
std::string PlainProgress::styled(std::string_view sgr, std::string text) const {
    return colour_ ? fmt::format("\x1b[{}m{}\x1b[0m\n", sgr, text) : text + "\n";
}

std::string PlainProgress::format(const builder::BuildEvent& event, Clock::time_point now) {
    return std::visit(
        [&](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, builder::BuildPlanned>) {
                // A later plan replaces an earlier one. It prints nothing because its counts show
                // up in every later mark.
                planned_ = e.stages;
                return {};
            } else if constexpr (std::is_same_v<E, builder::StageStarted>) {
                // Only one start time per level is kept, so each completion is timed from the most
                // recent start of its kind.
                stage_start_ = now;
                return styled(kStageStyle,
                              fmt::format("{} FROM {}{}", stage_mark(e.index), e.base_image,
                                          e.name ? " AS " + *e.name : std::string()));
            } else if constexpr (std::is_same_v<E, builder::InstructionStarted>) {
                instruction_start_ = now;
                return styled(kStepStyle, fmt::format("{} {}: {}", stage_mark(e.stage),
                                                      step_mark(e.stage, e.index), e.text));
            } else if constexpr (std::is_same_v<E, builder::Output>) {
                // Command output goes through unstyled, with its own escape codes left intact.
                return e.line + "\n";
            } else if constexpr (std::is_same_v<E, builder::InstructionComplete>) {
                return styled(kDoneStyle,
                              fmt::format("{} {}: {} in {}", stage_mark(e.stage),
                                          step_mark(e.stage, e.index), e.cached ? "cached" : "done",
                                          format_elapsed(now - instruction_start_)));
            } else if constexpr (std::is_same_v<E, builder::StageComplete>) {
                return styled(kDoneStyle, fmt::format("{} stage done in {}", stage_mark(e.index),
                                                      format_elapsed(now - stage_start_)));
            } else {
                // BuildComplete and BuildFailed give no text here; format_summary reports a
                // success.
                return {};
            }
        },
        event);
}

// Indices are zero-based and shown one-based: stage 1 of a three-stage plan prints "[2/3]".
std::string PlainProgress::stage_mark(std::size_t stage) const {
    return planned_.empty() ? fmt::format("[{}]", stage + 1)
                            : fmt::format("[{}/{}]", stage + 1, planned_.size());
}

// The total is the planned stage's instruction count, so index 3 in a stage of 6 prints "STEP
// 4/6". Without a plan, or for a stage past its end, only "STEP 4" is printed.
std::string PlainProgress::step_mark(std::size_t stage, std::size_t index) const {
    return stage < planned_.size()
               ? fmt::format("STEP {}/{}", index + 1, planned_[stage].instructions)
               : fmt::format("STEP {}", index + 1);
}

// Truncates rather than rounds: 1250 ms gives 12 tenths, printed "1.2s", and 99 ms prints "0.0s".
std::string format_elapsed(Clock::duration elapsed) {
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    return fmt::format("{}.{}s", tenths / 10, tenths % 10);
}

std::string format_summary(const builder::BuildResult& result) {
    std::string text = fmt::format("Image: {}\n", result.image_id);
    // The Tags line is left out when there are no tags.
    if (!result.tags.empty()) {
        text += fmt::format("Tags: {}\n", fmt::join(result.tags, ", "));
    }
    // build_time_ms goes through format_elapsed, so 61234 prints "61.2s".
    text += fmt::format("Total time: {}\n",
                        format_elapsed(std::chrono::milliseconds(result.build_time_ms)));
    return text;
}

}  // namespace kelvo::tool
