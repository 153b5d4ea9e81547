#pragma once
// Line-oriented progress for logs and pipes: one line when a stage or an instruction starts
// and when it ends (with its elapsed time), the commands' output lines in between.

#include <chrono>
#include <cstddef>
#include <kelvo/builder/events.hpp>
#include <kelvo/builder/image_builder.hpp>
#include <string>
#include <vector>

namespace kelvo::tool {

using Clock = std::chrono::steady_clock;

class PlainProgress {
  public:
    // The text to print for `event`, each line ending in '\n'; empty for the closing events,
    // which the summary reports.
    std::string format(const builder::BuildEvent& event, Clock::time_point now);

  private:
    // "[2/3]" once the plan is known, "[2]" before.
    std::string stage_mark(std::size_t stage) const;
    // "STEP 4/6", or "STEP 4" for a stage the plan does not hold.
    std::string step_mark(std::size_t stage, std::size_t index) const;

    std::vector<builder::PlannedStage> planned_;
    Clock::time_point stage_start_{};
    Clock::time_point instruction_start_{};
};

// "1.2s": tenths of a second, for people.
std::string format_elapsed(Clock::duration elapsed);

// The closing lines of a successful build: image id, tags and total time.
std::string format_summary(const builder::BuildResult& result);

}  // namespace kelvo::tool
