/*
 * Tests both progress formats and the build summary. Plain progress is fed events at fixed offsets
 * from a zero time point, so every elapsed time in the expected text follows from those offsets.
 * Colour cases check the exact escape sequences, and use_colour is checked as a truth table. The
 * JSON tests parse each line back, checking that it is a single valid object naming its kind, even
 * for awkward text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_progress.hpp"
#include "plain_progress.hpp"

namespace kelvo::tool {
namespace {

using namespace std::chrono_literals;
using builder::BuildEvent;

// The plan has three stages, and stage 1 has six instructions, hence "[2/3]" and "STEP 4/6".
// BuildPlanned and BuildComplete add no text.
TEST(PlainProgress, PrintsStartsOutputAndEndsWithTheirElapsedTime) {
    PlainProgress progress;
    const Clock::time_point start{};
    const std::vector<std::pair<Clock::duration, BuildEvent>> events = {
        {0ms,
         builder::BuildPlanned{
             .stages = {{.name = "a", .base_image = "x", .instructions = 2},
                        {.name = "builder", .base_image = "base:1", .instructions = 6},
                        {.name = {}, .base_image = "y", .instructions = 1}}}},
        {0ms, builder::StageStarted{.index = 1, .name = "builder", .base_image = "base:1"}},
        {100ms,
         builder::InstructionStarted{
             .stage = 1, .index = 3, .instruction = "Run(…)", .text = "RUN make"}},
        {200ms, builder::Output{.line = "compiling", .is_stderr = false}},
        {1350ms, builder::InstructionComplete{.stage = 1, .index = 3, .cached = false}},
        {1400ms,
         builder::InstructionStarted{
             .stage = 1, .index = 4, .instruction = "Env(…)", .text = "ENV A=1"}},
        {1400ms, builder::InstructionComplete{.stage = 1, .index = 4, .cached = true}},
        {2000ms, builder::StageComplete{.index = 1}},
        {2100ms, builder::BuildComplete{.image_id = "abc"}},
    };
    // RUN make starts at 100 ms and ends at 1350 ms, so 1250 ms prints "1.2s". ENV starts and ends
    // at 1400 ms, "0.0s". The stage runs from 0 to 2000 ms, "2.0s".
    std::string text;
    for (const auto& [offset, event] : events) {
        text += progress.format(event, start + offset);
    }
    EXPECT_EQ(text,
              "[2/3] FROM base:1 AS builder\n"
              "[2/3] STEP 4/6: RUN make\n"
              "compiling\n"
              "[2/3] STEP 4/6: done in 1.2s\n"
              "[2/3] STEP 5/6: ENV A=1\n"
              "[2/3] STEP 5/6: cached in 0.0s\n"
              "[2/3] stage done in 2.0s\n");
}

// No plan is sent, so the marks have no totals: "[1]" and "STEP 1".
TEST(PlainProgress, ColoursStepLinesButNotTheCommandsOutput) {
    PlainProgress progress(true);
    const Clock::time_point start{};
    EXPECT_EQ(
        progress.format(builder::StageStarted{.index = 0, .name = {}, .base_image = "b"}, start),
        "\x1b[1;36m[1] FROM b\x1b[0m\n");
    EXPECT_EQ(progress.format(
                  builder::InstructionStarted{
                      .stage = 0, .index = 0, .instruction = {}, .text = "RUN make"},
                  start),
              "\x1b[1m[1] STEP 1: RUN make\x1b[0m\n");
    // The red codes in the command's line come out unchanged and unwrapped.
    EXPECT_EQ(
        progress.format(builder::Output{.line = "\x1b[31mred\x1b[0m", .is_stderr = true}, start),
        "\x1b[31mred\x1b[0m\n");
    EXPECT_EQ(progress.format(builder::InstructionComplete{.stage = 0, .index = 0, .cached = false},
                              start),
              "\x1b[32m[1] STEP 1: done in 0.0s\x1b[0m\n");
}

// An unset or empty NO_COLOR keeps colour. A non-empty value, a non-terminal or a mode other than
// auto turns it off.
TEST(PlainProgress, ColourOnlyForAutoOnATerminalWithoutNoColor) {
    struct Case {
        bool auto_mode;
        bool terminal;
        const char* no_color;
        bool colour;
    };
    const Case cases[] = {
        {true, true, nullptr, true},   {true, true, "", true},        {true, true, "1", false},
        {true, false, nullptr, false}, {false, true, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(use_colour(c.auto_mode, c.terminal, c.no_color), c.colour)
            << c.auto_mode << c.terminal << (c.no_color ? c.no_color : "unset");
    }
}

TEST(PlainProgress, SummaryNamesTheImageTagsAndTotalTime) {
    // 61234 ms truncates to "61.2s".
    EXPECT_EQ(format_summary({.image_id = "f00d", .tags = {"a:1", "b:2"}, .build_time_ms = 61234}),
              "Image: f00d\nTags: a:1, b:2\nTotal time: 61.2s\n");
    // With no tags the Tags line is left out, and 5 ms prints as "0.0s".
    EXPECT_EQ(format_summary({.image_id = "f00d", .tags = {}, .build_time_ms = 5}),
              "Image: f00d\nTotal time: 0.0s\n");
}

// Covers every event kind, including a quoted, newline-ended instruction text and an output line
// with an invalid UTF-8 byte. Each must still give one parseable line.
TEST(JsonProgress, EveryEventIsOneLineOfJsonNamingItsKind) {
    const std::vector<std::pair<BuildEvent, std::string>> cases = {
        {builder::BuildPlanned{.stages = {{.name = {}, .base_image = "b", .instructions = 3}}},
         "build_planned"},
        {builder::StageStarted{.index = 0, .name = std::nullopt, .base_image = "b"},
         "stage_started"},
        {builder::InstructionStarted{
             .stage = 0, .index = 2, .instruction = {}, .text = "RUN \"x\"\n"},
         "instruction_started"},
        {builder::Output{.line = "bad \xff byte", .is_stderr = true}, "output"},
        {builder::InstructionComplete{.stage = 0, .index = 2, .cached = true},
         "instruction_complete"},
        {builder::StageComplete{.index = 0}, "stage_complete"},
        {builder::BuildComplete{.image_id = "abc"}, "build_complete"},
        {builder::BuildFailed{.error = "boom\n"}, "build_failed"},
    };
    for (const auto& [event, kind] : cases) {
        const std::string line = format_json_event(event);
        ASSERT_TRUE(line.ends_with("\n")) << kind;
        // The only newline is the last character, so any newline inside a string was escaped.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << kind;
        const auto parsed = nlohmann::json::parse(line);
        EXPECT_EQ(parsed.at("event"), kind);
    }
    // "instruction" holds the text as written, "summary" the `instruction` field, and stage and
    // index are plain numbers.
    const auto instruction = nlohmann::json::parse(format_json_event(builder::InstructionStarted{
        .stage = 1, .index = 2, .instruction = "Run(…)", .text = "RUN \"x\"\n"}));
    EXPECT_EQ(instruction.at("instruction"), "RUN \"x\"\n");
    EXPECT_EQ(instruction.at("summary"), "Run(…)");
    EXPECT_EQ(instruction.at("stage"), 1);
    EXPECT_EQ(instruction.at("index"), 2);
}

}  // namespace
}  // namespace kelvo::tool
