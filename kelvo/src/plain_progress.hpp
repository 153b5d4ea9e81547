#pragma once
// Line-oriented progress for logs and pipes: one line when a stage or an instruction starts
// and when it ends (with its elapsed time), the commands' output lines in between.

#include <chrono>
#include <cstddef>
#include <kelvo/builder/events.hpp>
#include <kelvo/builder/image_builder.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::tool {

using Clock = std::chrono::steady_clock;

// Whether progress on standard output is coloured: only for `auto` on a terminal, and never
// when NO_COLOR is set to anything.
bool use_colour(bool auto_mode, bool output_is_terminal, const char* no_color);

class PlainProgress {
  public:
    // With `colour`, stage lines are bold cyan, step lines bold and their ends green; the
    // commands' own output is left as it came.
    explicit PlainProgress(bool colour = false) : colour_(colour) {}

    // The text to print for `event`, each line ending in '\n'; empty for the closing events,
    // which the summary reports.
    std::string format(const builder::BuildEvent& event, Clock::time_point now);

  private:
    // "[2/3]" once the plan is known, "[2]" before.
    std::string stage_mark(std::size_t stage) const;
    // "STEP 4/6", or "STEP 4" for a stage the plan does not hold.
    std::string step_mark(std::size_t stage, std::size_t index) const;

    // `text` in the SGR style `sgr` when colouring.
    std::string styled(std::string_view sgr, std::string text) const;

    bool colour_ = false;
    std::vector<builder::PlannedStage> planned_;
    Clock::time_point stage_start_{};
    Clock::time_point instruction_start_{};
};

// "1.2s": tenths of a second, for people.
std::string format_elapsed(Clock::duration elapsed);

// The closing lines of a successful build: image id, tags and total time.
std::string format_summary(const builder::BuildResult& result);

}  // namespace kelvo::tool
