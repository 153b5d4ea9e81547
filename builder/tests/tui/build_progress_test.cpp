#include "kelvo/builder/tui/build_progress.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kelvo::builder::tui {
namespace {

using enum InstructionStatus;

BuildProgress after(const std::vector<BuildEvent>& events) {
    BuildProgress progress;
    for (const auto& event : events) {
        progress.apply_event(event);
    }
    return progress;
}

StageProgress stage(std::string base_image, std::optional<std::string> name,
                    std::vector<InstructionProgress> instructions = {}, bool complete = false) {
    return {std::move(base_image), std::move(name), std::move(instructions), complete};
}

const StageProgress kPlaceholder{};

BuildProgress with_stages(std::vector<StageProgress> stages, std::size_t current_stage = 0,
                          std::size_t current_instruction = 0) {
    BuildProgress progress;
    progress.stages = std::move(stages);
    progress.current_stage = current_stage;
    progress.current_instruction = current_instruction;
    return progress;
}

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
    const StageStarted start0{.index = 0, .name = std::nullopt, .base_image = "alpine"};
    const InstructionStarted run{
        .stage = 0, .index = 0, .instruction = {}, .text = "Workdir(\"/app\")"};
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
                      stage("deps", std::nullopt, {{"", Pending}})})},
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
          StageStarted{.index = max_placeholders + 2, .name = std::nullopt, .base_image = "x"},
          InstructionStarted{.stage = 0,
                             .index = std::numeric_limits<std::size_t>::max(),
                             .instruction = {},
                             .text = "x"}},
         with_stages({stage("alpine", std::nullopt)})},
        {"success", {BuildComplete{.image_id = "sha256:abc"}}, ended(std::nullopt, "sha256:abc")},
        {"failure", {BuildFailed{.error = "boom\n"}}, ended("boom\n", std::nullopt)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(after(c.events), c.expected) << c.what;
    }
}

TEST(BuildProgressApplyEvent, StoresOutputLinesAsTheyArrive) {
    const auto progress = after({Output{.line = "out", .is_stderr = false},
                                 Output{.line = "err \x1b[2J", .is_stderr = true}});
    EXPECT_EQ(progress.output, (std::vector<OutputLine>{{"out", false}, {"err \x1b[2J", true}}));
}

struct ScrollCase {
    std::size_t lines;
    std::size_t scroll;
    std::size_t expected;
};

TEST(BuildProgressApplyEvent, ScrollFollowsTheTailUntilScrolledUp) {
    const ScrollCase cases[] = {
        {0, 0, 0},    {8, 0, 0},    {9, 0, 0},  // fewer than ten lines stay at the top
        {10, 0, 1},   {30, 20, 21},             // at the tail: follow it
        {30, 22, 21},                           // past the tail: back to it
        {30, 19, 19}, {30, 5, 5},               // scrolled up: stay
    };
    for (const auto& c : cases) {
        BuildProgress progress;
        progress.output.resize(c.lines);
        progress.scroll = c.scroll;
        progress.apply_event(Output{.line = "new", .is_stderr = false});
        EXPECT_EQ(progress.scroll, c.expected) << c.lines << " lines, scroll " << c.scroll;
    }
}

TEST(BuildProgressApplyEvent, FollowsAgainOnceScrolledBackToTheTail) {
    BuildProgress progress;
    const auto add = [&progress](std::size_t lines) {
        for (std::size_t i = 0; i < lines; ++i) {
            progress.apply_event(Output{.line = "x", .is_stderr = false});
        }
    };
    add(25);
    EXPECT_EQ(progress.scroll, 15u);
    EXPECT_TRUE(progress.follows_tail());
    progress.scroll -= 3;
    add(4);
    EXPECT_EQ(progress.scroll, 12u);
    EXPECT_FALSE(progress.follows_tail());
    progress.scroll = 19;
    add(1);
    EXPECT_EQ(progress.scroll, 20u);
}

TEST(BuildProgressMarkLost, EndsOnlyABuildThatHasNotEnded) {
    BuildProgress running =
        after({StageStarted{.index = 0, .name = std::nullopt, .base_image = "a"}});
    running.mark_lost();
    EXPECT_TRUE(running.complete);
    EXPECT_EQ(running.error, "Build ended unexpectedly");
    EXPECT_EQ(running.image_id, std::nullopt);

    for (const BuildEvent& end : {BuildEvent{BuildFailed{.error = "boom\n"}},
                                  BuildEvent{BuildComplete{.image_id = "sha256:1"}}}) {
        const BuildProgress ended = after({end});
        BuildProgress lost = ended;
        lost.mark_lost();
        EXPECT_EQ(lost, ended);
    }
}

}  // namespace
}  // namespace kelvo::builder::tui
