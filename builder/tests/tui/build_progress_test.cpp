/*
 * Tests BuildProgress, the model the build screen is drawn from. It covers how apply_event mirrors
 * each BuildEvent: placeholders for gaps, ignored out-of-range or unstarted indices, and which
 * stage stays current when stages overlap. It also covers timing of steps and of the whole build,
 * the OutputScroll pane arithmetic, mark_lost and the user's stage choice. The helpers build
 * expected models by hand, and after() strips arrival times so that whole models can be compared
 * with ==.
 */
#include "kelvo/builder/tui/build_progress.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kelvo::builder::tui {
namespace {

using enum InstructionStatus;
using namespace std::chrono_literals;

// A fixed point on the clock, so every time in these tests is an exact offset from it.
const Clock::time_point kStart{1000s};

// The model after `events`, with the times they arrived at left out.
BuildProgress after(const std::vector<BuildEvent>& events) {
    // Every event arrives at kStart; the times are then cleared so the result equals models built
    // by with_stages, which never set them.
    BuildProgress progress;
    for (const auto& event : events) {
        progress.apply_event(event, kStart);
    }
    progress.started.reset();
    progress.ended.reset();
    // Instruction times live inside each stage, so every stage's list must be walked to clear
    // them.
    for (auto& stage : progress.stages) {
        for (auto& instruction : stage.instructions) {
            instruction.started = {};
            instruction.elapsed.reset();
        }
    }
    return progress;
}

// A stage that has started.
StageProgress stage(std::string base_image, std::optional<std::string> name,
                    std::vector<InstructionProgress> instructions = {}, bool complete = false) {
    // Aggregate order is base image, name, instructions, then two flags; the first flag is true
    // here and false in planned(), and the second marks the stage complete.
    return {std::move(base_image), std::move(name), std::move(instructions), true, complete};
}

// A stage the plan announced that has not started.
StageProgress planned(std::string base_image, std::optional<std::string> name,
                      std::vector<InstructionProgress> instructions) {
    return {std::move(base_image), std::move(name), std::move(instructions), false, false};
}

// A default stage is what apply_event is expected to leave in each gap below a stage index it has
// not yet seen.
const StageProgress kPlaceholder{};

// current_stage and current_instruction default to 0, which most expected models use.
BuildProgress with_stages(std::vector<StageProgress> stages, std::size_t current_stage = 0,
                          std::size_t current_instruction = 0) {
    BuildProgress progress;
    progress.stages = std::move(stages);
    progress.current_stage = current_stage;
    progress.current_instruction = current_instruction;
    return progress;
}

// An ended build with no stages; exactly one of error or image_id is set, depending on whether the
// build failed or completed.
BuildProgress ended(std::optional<std::string> error, std::optional<std::string> image_id) {
    BuildProgress progress;
    progress.error = std::move(error);
    progress.image_id = std::move(image_id);
    progress.complete = true;
    return progress;
}

struct EventCase {
    std::string what;
    std::vector<BuildEvent> events;
    BuildProgress expected;
};

TEST(BuildProgressApplyEvent, MirrorsEachEventKind) {
    // start0 and run are reused across cases; run starts instruction 0 of stage 0.
    const StageStarted start0{.index = 0, .name = std::nullopt, .base_image = "alpine"};
    const InstructionStarted run{
        .stage = 0, .index = 0, .instruction = {}, .text = "Workdir(\"/app\")"};
    // Each case starts from an empty model. In the overlapping-stages case, "right" starting makes
    // stage 1 current. Once stage 1 completes, the list moves back to stage 0, which is still
    // running, at its latest instruction, index 1. In the ignored-events case, nothing for stage 0
    // counts until start0, and the later complete for its never-started instruction 0 leaves no
    // instructions. Stage indices of kMaxPlaceholders + 2 and the size_t maximum add no
    // placeholders.
    const std::vector<EventCase> cases = {
        {"a later stage first fills the gap with placeholders",
         {StageStarted{.index = 2, .name = "web", .base_image = "node:20"}},
         with_stages({kPlaceholder, kPlaceholder, stage("node:20", "web")}, 2)},
        {"a later instruction first fills the gap with pending placeholders",
         {start0,
          InstructionStarted{.stage = 0, .index = 3, .instruction = {}, .text = "User(\"node\")"}},
         with_stages(
             {stage("alpine", std::nullopt,
                    {{"", Pending}, {"", Pending}, {"", Pending}, {"User(\"node\")", Running}})},
             0, 3)},
        {"a repeated stage start keeps its instructions and the current instruction",
         {start0, run, InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "b"},
          StageStarted{.index = 1, .name = std::nullopt, .base_image = "scratch"},
          StageStarted{.index = 0, .name = "again", .base_image = "busybox"}},
         with_stages({stage("busybox", "again", {{"Workdir(\"/app\")", Running}, {"b", Running}}),
                      stage("scratch", std::nullopt)},
                     0, 1)},
        {"the plan gives every stage and its instructions before they start",
         {BuildPlanned{.stages = {{.name = "deps", .base_image = "alpine", .instructions = 2},
                                  {.name = {}, .base_image = "deps", .instructions = 1}}},
          StageStarted{.index = 0, .name = "deps", .base_image = "alpine"}, run},
         with_stages({stage("alpine", "deps", {{"Workdir(\"/app\")", Running}, {"", Pending}}),
                      planned("deps", std::nullopt, {{"", Pending}})})},
        {"a start fills in its placeholder",
         {start0, InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "b"}, run},
         with_stages(
             {stage("alpine", std::nullopt, {{"Workdir(\"/app\")", Running}, {"b", Running}})})},
        {"finished instructions, cached or not, and a finished stage",
         {start0, run, InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "b"},
          InstructionComplete{.stage = 0, .index = 0, .cached = false},
          InstructionComplete{.stage = 0, .index = 1, .cached = true}, StageComplete{.index = 0}},
         with_stages({stage("alpine", std::nullopt,
                            {{"Workdir(\"/app\")", Complete}, {"b", Cached}}, true)},
                     0, 1)},
        {"events for stages and instructions never started are ignored",
         {InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "x"},
          InstructionComplete{.stage = 0, .index = 0, .cached = false}, StageComplete{.index = 0},
          start0, InstructionComplete{.stage = 0, .index = 0, .cached = false},
          InstructionComplete{.stage = 1, .index = 0, .cached = false},
          InstructionStarted{.stage = 1, .index = 0, .instruction = {}, .text = "x"},
          StageComplete{.index = 1}},
         with_stages({stage("alpine", std::nullopt)})},
        {"indices no real build reaches are ignored rather than exhausting memory",
         {start0,
          StageStarted{.index = std::numeric_limits<std::size_t>::max(),
                       .name = std::nullopt,
                       .base_image = "x"},
          StageStarted{.index = kMaxPlaceholders + 2, .name = std::nullopt, .base_image = "x"},
          InstructionStarted{.stage = 0,
                             .index = std::numeric_limits<std::size_t>::max(),
                             .instruction = {},
                             .text = "x"}},
         with_stages({stage("alpine", std::nullopt)})},
        {"stages at the same time: the list stays on the newest, then follows one still running",
         {StageStarted{.index = 0, .name = "left", .base_image = "a"},
          InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "l0"},
          StageStarted{.index = 1, .name = "right", .base_image = "a"},
          InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "l1"},
          InstructionStarted{.stage = 1, .index = 0, .instruction = {}, .text = "r0"},
          InstructionComplete{.stage = 1, .index = 0, .cached = false}, StageComplete{.index = 1}},
         with_stages({stage("a", "left", {{"l0", Running}, {"l1", Running}}),
                      stage("a", "right", {{"r0", Complete}}, true)},
                     0, 1)},
        {"success", {BuildComplete{.image_id = "sha256:abc"}}, ended(std::nullopt, "sha256:abc")},
        {"failure", {BuildFailed{.error = "boom\n"}}, ended("boom\n", std::nullopt)},
    };
    for (const auto& c : cases) {
        // The case's description labels any mismatch.
        EXPECT_EQ(after(c.events), c.expected) << c.what;
    }
}

TEST(BuildProgressApplyEvent, StoresOutputLinesAsTheyArrive) {
    // The escape sequence is expected to be kept byte for byte, together with the stderr flag of
    // each line.
    const auto progress = after({Output{.line = "out", .is_stderr = false},
                                 Output{.line = "err \x1b[2J", .is_stderr = true}});
    EXPECT_EQ(progress.output.last(2),
              (std::vector<OutputLine>{{"out", false}, {"err \x1b[2J", true}}));
}

TEST(BuildProgressApplyEvent, TimesEachStepAndTheBuildFromWhenTheirEventsArrive) {
    BuildProgress progress;
    const std::vector<std::pair<Clock::duration, BuildEvent>> timeline = {
        {0s, StageStarted{.index = 0, .name = std::nullopt, .base_image = "alpine"}},
        {1s, InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "RUN a"}},
        {2s, Output{.line = "before the second step", .is_stderr = false}},
        {3500ms, InstructionComplete{.stage = 0, .index = 0, .cached = false}},
        {4s, InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "RUN b"}},
        {5s, Output{.line = "from the second step", .is_stderr = true}},
    };
    for (const auto& [at, event] : timeline) {
        progress.apply_event(event, kStart + at);
    }
    // steps refers into the model, so running_instruction is compared by address against the same
    // storage.
    const auto& steps = progress.stages.at(0).instructions;
    EXPECT_EQ(steps[0].elapsed, Clock::duration(2500ms));
    EXPECT_EQ(steps[1].elapsed, std::nullopt);
    EXPECT_EQ(steps[1].first_output, 1u);
    EXPECT_EQ(progress.running_instruction(), &steps[1]);
    EXPECT_EQ(progress.elapsed(kStart + 7s), Clock::duration(7s));

    // The failure at 9s stops the clock, so any later now still gives 9s, and the running step
    // stays the one that failed.
    progress.apply_event(BuildFailed{.error = "boom"}, kStart + 9s);
    EXPECT_EQ(progress.elapsed(kStart + 60s), Clock::duration(9s)) << "the clock stops at the end";
    EXPECT_EQ(progress.running_instruction(), &steps[1]) << "the step the build failed in";
    // A model that has seen no event has nothing to time and reports zero.
    EXPECT_EQ(BuildProgress{}.elapsed(kStart), Clock::duration::zero());

    // A step completed without a start has no time to show.
    BuildProgress unstarted;
    // Only the plan has run, so instruction 0 is a placeholder with no start time; completing it
    // leaves elapsed empty and marks nothing running.
    unstarted.apply_event(
        BuildPlanned{.stages = {{.name = {}, .base_image = "a", .instructions = 1}}}, kStart);
    unstarted.apply_event(InstructionComplete{.stage = 0, .index = 0, .cached = false},
                          kStart + 1s);
    EXPECT_EQ(unstarted.stages[0].instructions[0].elapsed, std::nullopt);
    EXPECT_EQ(unstarted.running_instruction(), nullptr);
}

struct ScrollCase {
    OutputScroll from;
    ScrollMove move;
    OutputScroll expected;
};

// 30 lines in a pane of 8 rows: the last page starts at line 22.
TEST(OutputScroll, MovesFromWhatThePaneShowsAndFollowsAgainAtTheEnd) {
    // A default scroll follows the tail of the output.
    const OutputScroll tail;
    const auto at = [](std::size_t first) {
        return OutputScroll{.first = first, .follows_tail = false};
    };
    // With 30 lines in 8 rows the last page starts at 22. From the tail, LineUp gives 21, PageUp
    // gives 22 - 8 = 14, and LineDown stays following. PageUp from 5 clamps to 0, and PageDown
    // from 5 gives 13. PageDown from 20 would pass 22, so it follows again, and LineDown from 21
    // reaches 22 with the same result. A held start of 99 is first clamped to 22, so LineUp gives
    // 21.
    const ScrollCase cases[] = {
        {tail, ScrollMove::LineUp, at(21)},  // the first press moves, from the tail
        {tail, ScrollMove::PageUp, at(14)},    {tail, ScrollMove::Top, at(0)},
        {tail, ScrollMove::LineDown, tail},    {at(0), ScrollMove::LineUp, at(0)},
        {at(5), ScrollMove::LineDown, at(6)},  {at(5), ScrollMove::PageUp, at(0)},
        {at(5), ScrollMove::PageDown, at(13)}, {at(20), ScrollMove::PageDown, tail},
        {at(21), ScrollMove::LineDown, tail},  {at(5), ScrollMove::Bottom, tail},
        {at(99), ScrollMove::LineUp, at(21)},  // a window that grew shows the last page
    };
    for (const auto& c : cases) {
        OutputScroll scroll = c.from;
        scroll.move(c.move, 30, 8);
        // Positions are compared through first_shown, so a following pane counts as starting at 22
        // whatever its first field holds.
        EXPECT_EQ(scroll.follows_tail, c.expected.follows_tail)
            << "from " << c.from.first << " move " << static_cast<int>(c.move);
        EXPECT_EQ(scroll.first_shown(30, 8), c.expected.first_shown(30, 8))
            << "from " << c.from.first << " move " << static_cast<int>(c.move);
    }
}

TEST(OutputScroll, FollowingKeepsTheLastLinesInViewAndHeldStaysPut) {
    OutputScroll scroll;
    EXPECT_EQ(scroll.first_shown(5, 8), 0u);
    // Following shows the last 8 lines: 30 - 8 = 22, and one more line moves it to 23.
    EXPECT_EQ(scroll.first_shown(30, 8), 22u);
    EXPECT_EQ(scroll.first_shown(31, 8), 23u);
    // LineUp from the tail holds the pane at 23 - 1 = 22, and the growth to 40 lines leaves it
    // there.
    scroll.move(ScrollMove::LineUp, 31, 8);
    EXPECT_EQ(scroll.first_shown(40, 8), 22u) << "new lines do not move a held pane";
    // With 3 lines in 8 rows, no start other than 0 exists, so the pane goes back to following.
    scroll.move(ScrollMove::LineUp, 3, 8);
    EXPECT_TRUE(scroll.follows_tail) << "output that fits has nothing to hold";
}

TEST(BuildProgressMarkLost, EndsOnlyABuildThatHasNotEnded) {
    BuildProgress running =
        after({StageStarted{.index = 0, .name = std::nullopt, .base_image = "a"}});
    // A build still running when the stream ends is closed as a failure with a fixed message and
    // no image.
    running.mark_lost();
    EXPECT_TRUE(running.complete);
    EXPECT_EQ(running.error, "Build ended unexpectedly");
    EXPECT_EQ(running.image_id, std::nullopt);

    // Builds that already failed or completed must come out of mark_lost exactly equal to before.
    for (const BuildEvent& end : {BuildEvent{BuildFailed{.error = "boom\n"}},
                                  BuildEvent{BuildComplete{.image_id = "sha256:1"}}}) {
        const BuildProgress ended = after({end});
        BuildProgress lost = ended;
        lost.mark_lost();
        EXPECT_EQ(lost, ended);
    }
}

TEST(BuildProgressChooseStage, TheUserPicksTheShownStageAndKeepsIt) {
    BuildProgress progress;
    const std::vector<BuildEvent> events = {
        StageStarted{.index = 0, .name = "left", .base_image = "a"},
        InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "l0"},
        InstructionStarted{.stage = 0, .index = 1, .instruction = {}, .text = "l1"},
        StageStarted{.index = 1, .name = "right", .base_image = "a"},
    };
    for (const BuildEvent& event : events) {
        progress.apply_event(event, kStart);
    }
    // The newest stage started becomes current.
    ASSERT_EQ(progress.current_stage, 1u);
    // Moving forward from the last stage does nothing, and no choice is recorded.
    progress.choose_stage(true);  // nothing after the newest
    EXPECT_EQ(progress.current_stage, 1u);
    EXPECT_FALSE(progress.stage_chosen);
    // Going back to stage 0 brings back the latest instruction it started, index 1.
    progress.choose_stage(false);
    EXPECT_EQ(progress.current_stage, 0u);
    EXPECT_EQ(progress.current_instruction, 1u);
    // A stage starting later, or the chosen one completing, leaves the choice alone.
    progress.apply_event(StageStarted{.index = 2, .name = "last", .base_image = "a"}, kStart);
    progress.apply_event(StageComplete{.index = 0}, kStart);
    EXPECT_EQ(progress.current_stage, 0u);
    // Stage 1 started no instructions, so its current instruction is 0.
    progress.choose_stage(true);
    EXPECT_EQ(progress.current_stage, 1u);
    EXPECT_EQ(progress.current_instruction, 0u);
}

}  // namespace
}  // namespace kelvo::builder::tui
