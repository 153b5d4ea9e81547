#include "kelvo/builder/tui/build_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer_text.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;
using testing::StartsWith;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

std::string top(std::string_view title, std::size_t width) {
    return "┌" + std::string(title) + repeat("─", width - 2 - title.size()) + "┐";
}
std::string inside(std::string_view text, std::size_t width) {
    return "│" + padded(std::string(text), width - 2) + "│";
}
std::string bottom(std::size_t width) {
    return "└" + repeat("─", width - 2) + "┘";
}

Buffer draw(const BuildProgress& progress, std::uint16_t width, std::uint16_t height) {
    Buffer buffer(Rect{0, 0, width, height});
    render(progress, buffer.area(), buffer);
    return buffer;
}

void apply(BuildProgress& progress, const std::vector<BuildEvent>& events) {
    for (const auto& event : events) {
        progress.apply_event(event);
    }
}

void add_output(BuildProgress& progress, std::size_t lines) {
    for (std::size_t i = 1; i <= lines; ++i) {
        progress.apply_event(Output{.line = "L" + std::to_string(i), .is_stderr = i % 2 == 0});
    }
}

// Stage 2 of 2 ("builder") running its second instruction, after three output lines.
BuildProgress running_build() {
    BuildProgress progress;
    apply(
        progress,
        {StageStarted{.index = 0, .name = std::nullopt, .base_image = "golang:1.22"},
         InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "User(\"go\")"},
         InstructionComplete{.stage = 0, .index = 0, .cached = false}, StageComplete{.index = 0},
         StageStarted{.index = 1, .name = "builder", .base_image = "node:20-alpine"},
         InstructionStarted{.stage = 1, .index = 0, .instruction = {}, .text = "Workdir(\"/app\")"},
         InstructionComplete{.stage = 1, .index = 0, .cached = true},
         InstructionStarted{.stage = 1, .index = 1, .instruction = {}, .text = "Run(npm ci)"},
         Output{.line = "added 12 packages", .is_stderr = false},
         Output{.line = "npm warn deprecated glob@7", .is_stderr = true},
         Output{.line = "done", .is_stderr = false}});
    return progress;
}

const std::string kRunningHint = "q: quit | arrows/jk: scroll | PgUp/PgDn: page";
const std::string kEndedHint = "Press 'q' to exit";

std::string centred(const std::string& text, std::size_t width) {
    return padded(std::string((width - text.size()) / 2, ' ') + text, width);
}

// The rows of a 100 × 30 view: header 4, instructions 6, output 19, key hint 1.
std::vector<std::string> screen_100x30(const std::string& stage_line, const std::string& bar_row,
                                       const std::string& border_title,
                                       const std::vector<std::string>& instructions,
                                       const std::vector<std::string>& output,
                                       const std::string& hint) {
    std::vector<std::string> rows = {top(" Build Progress ", 100), inside(stage_line, 100),
                                     inside(bar_row, 100), bottom(100), top(border_title, 100)};
    for (std::size_t i = 0; i < 4; ++i) {
        rows.push_back(inside(i < instructions.size() ? instructions[i] : "", 100));
    }
    rows.push_back(bottom(100));
    rows.push_back(top(" Output ", 100));
    for (std::size_t i = 0; i < 17; ++i) {
        rows.push_back(inside(i < output.size() ? output[i] : "", 100));
    }
    rows.push_back(bottom(100));
    rows.push_back(centred(hint, 100));
    return rows;
}

TEST(BuildView, FreshModelWaitsForTheBuild) {
    const Buffer buffer = draw(BuildProgress{}, 100, 30);
    EXPECT_EQ(
        rows_text(buffer),
        screen_100x30("Initializing...", repeat("░", 80) + " 0/1 instructions", " Instructions ",
                      {"Waiting for build to start..."}, {"Waiting for output..."}, kRunningHint));
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Blue);
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({1, 5})->fg, Color::DarkGray);
    EXPECT_EQ(buffer.cell({1, 11})->modifier, Modifier::Italic);
}

TEST(BuildView, RunningBuildAt100x30) {
    const Buffer buffer = draw(running_build(), 100, 30);
    // Two of three instructions finished: 53 of 80 bar cells (53.3).
    EXPECT_EQ(
        rows_text(buffer),
        screen_100x30("Stage 2/2: builder (node:20-alpine)",
                      repeat("█", 53) + repeat("░", 27) + " 2/3 instructions", " Stage: builder ",
                      {"✓ Workdir(\"/app\") [cached]", "▶ Run(npm ci)"},
                      {"added 12 packages", "npm warn deprecated glob@7", "done"}, kRunningHint));
    struct Look {
        termui::Position at;
        Color fg;
        Modifier modifier;
    };
    const Look looks[] = {
        {{0, 0}, Color::Blue, Modifier::None},      {{99, 3}, Color::Blue, Modifier::None},
        {{1, 1}, Color::Cyan, Modifier::None},      {{1, 2}, Color::Cyan, Modifier::None},
        {{83, 2}, Color::White, Modifier::None},    {{0, 4}, Color::DarkGray, Modifier::None},
        {{2, 4}, Color::DarkGray, Modifier::None},  {{1, 5}, Color::Green, Modifier::None},
        {{20, 5}, Color::Cyan, Modifier::Dim},      {{3, 6}, Color::Yellow, Modifier::Bold},
        {{0, 10}, Color::DarkGray, Modifier::None}, {{1, 11}, Color::White, Modifier::None},
        {{1, 12}, Color::Yellow, Modifier::None},   {{27, 29}, Color::DarkGray, Modifier::None},
    };
    for (const auto& look : looks) {
        const auto* cell = buffer.cell(look.at);
        EXPECT_EQ(cell->fg, look.fg) << look.at.x << "," << look.at.y;
        EXPECT_EQ(cell->modifier, look.modifier) << look.at.x << "," << look.at.y;
    }
}

TEST(BuildView, FinishedBuildShowsTheImage) {
    BuildProgress progress = running_build();
    apply(progress, {InstructionComplete{.stage = 1, .index = 1, .cached = false},
                     StageComplete{.index = 1}, BuildComplete{.image_id = "sha256:0123abcd"}});
    const Buffer buffer = draw(progress, 100, 30);
    EXPECT_EQ(
        rows_text(buffer),
        screen_100x30("Stage 2/2: builder (node:20-alpine)", repeat("█", 80) + " 3/3 instructions",
                      " Stage: builder ", {"✓ Workdir(\"/app\") [cached]", "✓ Run(npm ci)"},
                      {"Build complete!", "", "Image: sha256:0123abcd"}, kEndedHint));
    for (const termui::Position at : {termui::Position{0, 0}, {1, 1}, {1, 11}, {1, 13}}) {
        EXPECT_EQ(buffer.cell(at)->fg, Color::Green) << at.x << "," << at.y;
    }
}

TEST(BuildView, FailedBuildShowsTheErrorWrapped) {
    std::string words;
    for (int i = 1; i <= 16; ++i) {
        words += (i > 1 ? " word" : "word") + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    BuildProgress progress = running_build();
    apply(progress, {BuildFailed{.error = "npm ERR! code 1\n" + words + "\n"}});
    progress.mark_lost();
    const Buffer buffer = draw(progress, 100, 30);
    EXPECT_EQ(rows_text(buffer),
              screen_100x30("Stage 2/2: builder (node:20-alpine)",
                            repeat("█", 53) + repeat("░", 27) + " 2/3 instructions",
                            " Stage: builder ", {"✓ Workdir(\"/app\") [cached]", "▶ Run(npm ci)"},
                            {"Build failed: npm ERR! code 1",
                             words.substr(0, words.find(" word15")), "word15 word16"},
                            kEndedHint));
    for (const termui::Position at : {termui::Position{0, 0}, {1, 1}, {1, 11}, {1, 13}}) {
        EXPECT_EQ(buffer.cell(at)->fg, Color::Red) << at.x << "," << at.y;
    }
}

struct HeadingCase {
    std::vector<BuildEvent> events;
    std::string stage_line;
    std::string panel_title;
};

TEST(BuildView, NamesTheCurrentStage) {
    const HeadingCase cases[] = {
        {{}, "Initializing...", " Instructions "},
        {{StageStarted{.index = 0, .name = std::nullopt, .base_image = "alpine"}},
         "Stage 1/1: (alpine)",
         " Stage 1 "},
        {{StageStarted{.index = 2, .name = "web", .base_image = "nginx"}},
         "Stage 3/3: web (nginx)",
         " Stage: web "},
    };
    for (const auto& c : cases) {
        BuildProgress progress;
        apply(progress, c.events);
        const Buffer buffer = draw(progress, 100, 30);
        EXPECT_EQ(row_text(buffer, 1), inside(c.stage_line, 100));
        EXPECT_EQ(row_text(buffer, 4), top(c.panel_title, 100));
    }
}

TEST(BuildView, SqueezedViewKeepsEveryPartAndItsArea) {
    BuildProgress progress;
    apply(progress, {StageStarted{.index = 0, .name = "app", .base_image = "alpine"}});
    for (std::size_t i = 0; i < 5; ++i) {
        progress.apply_event(InstructionStarted{
            .stage = 0, .index = i, .instruction = {}, .text = "Step " + std::to_string(i + 1)});
    }
    progress.current_instruction = 3;
    add_output(progress, 30);
    // Drawn one cell in from every edge of a larger buffer.
    Buffer buffer(Rect{0, 0, 82, 17});
    render(progress, Rect{1, 1, 80, 15}, buffer);
    const auto in = [](const std::string& row) { return " " + row + " "; };
    EXPECT_EQ(rows_text(buffer), (std::vector<std::string>{
                                     std::string(82, ' '),
                                     in(top(" Build Progress ", 80)),
                                     in(inside("Stage 1/1: app (alpine)", 80)),
                                     in(inside(repeat("░", 60) + " 0/5 instructions", 80)),
                                     in(bottom(80)),
                                     in(top(" Stage: app ", 80)),
                                     in(inside("▶ Step 3" + std::string(65, ' ') + "(4/5)", 80)),
                                     in(inside("▶ Step 4", 80)),
                                     in(bottom(80)),
                                     in(top(" Output ", 80)),
                                     in(inside("L27", 80)),
                                     in(inside("L28", 80)),
                                     in(inside("L29", 80)),
                                     in(inside("L30" + std::string(68, ' ') + " 100% ", 80)),
                                     in(bottom(80)),
                                     in(centred(kRunningHint, 80)),
                                     std::string(82, ' '),
                                 }));
}

TEST(BuildView, TinyAreasDrawLessAndStayInside) {
    BuildProgress progress = running_build();
    add_output(progress, 50);
    const Rect areas[] = {{2, 2, 0, 0},   {2, 2, 1, 1},  {2, 2, 3, 3},  {2, 2, 8, 5},
                          {2, 2, 200, 2}, {2, 2, 2, 60}, {2, 2, 30, 18}};
    for (const auto& area : areas) {
        const Rect around{0, 0, static_cast<std::uint16_t>(area.width + 4),
                          static_cast<std::uint16_t>(area.height + 4)};
        Buffer buffer(around);
        render(progress, area, buffer);
        Buffer outside = buffer;
        outside.clear(area);
        EXPECT_EQ(outside, Buffer(around)) << area.width << " x " << area.height;
    }
}

struct FollowCase {
    std::uint16_t height;
    std::uint16_t first_output_row;
    std::size_t shown;
    std::string first_after_scroll_up;
};

TEST(BuildView, FollowingShowsTheNewestLinesAtAnyPanelHeight) {
    // A panel taller than the model's ten rows already shows the line scrolled up to.
    const FollowCase cases[] = {{15, 9, 4, "L30"}, {19, 11, 6, "L30"}, {30, 11, 17, "L24"}};
    for (const auto& c : cases) {
        BuildProgress progress;
        add_output(progress, 40);
        const Buffer following = draw(progress, 80, c.height);
        const auto last_row = static_cast<std::uint16_t>(c.first_output_row + c.shown - 1);
        EXPECT_THAT(row_text(following, last_row), StartsWith("│L40 ")) << c.height << " rows";

        progress.scroll -= 1;
        const Buffer scrolled = draw(progress, 80, c.height);
        EXPECT_THAT(row_text(scrolled, c.first_output_row),
                    StartsWith("│" + c.first_after_scroll_up + " "))
            << c.height << " rows";
    }
}

}  // namespace
}  // namespace kelvo::builder::tui
