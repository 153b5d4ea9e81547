/*
 * Draws BuildProgress models into termui buffers and checks what comes out. It compares whole
 * screens row by row, the colours of chosen cells, the stage heading and panel title, and how a
 * small area shares its rows between panels. It also checks that tiny areas are never drawn
 * outside and that the output pane follows and scrolls. Models come from timelines of events
 * applied at offsets from kStart, and view() builds the expected rows from a list of boxes.
 */
#include "kelvo/builder/tui/build_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "buffer_text.hpp"

namespace kelvo::builder::tui {
namespace {

using namespace std::chrono_literals;
using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;
using testing::StartsWith;

// A fixed clock point; render is given kStart plus an offset as now, so every clock on screen is
// exact.
const Clock::time_point kStart{1000s};

// The box-drawing pieces are several bytes long, so they are repeated as strings, not as chars.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// `left` and `right` at either end of `columns` columns.
std::string spread(const std::string& left, const std::string& right, std::size_t columns) {
    // For example, spread("Stage 1/3: deps (alpine)", "3s", 118) pads the left text to 116 columns
    // and then appends "3s".
    return padded(left, columns - termui::display_width(right)) + right;
}

// A box of the view: its title, the rows inside it and its height with the borders.
struct Panel {
    // Drawn inside the top border; every title here is ASCII, so its byte size equals its width.
    std::string title;
    std::vector<std::string> rows;
    // Includes both border rows, so the box has height - 2 inner rows; inner rows beyond rows are
    // blank.
    std::size_t height;
};

// The boxes stacked from the top, each as wide as the view.
std::vector<std::string> view(std::size_t width, const std::vector<Panel>& panels) {
    std::vector<std::string> rows;
    for (const auto& panel : panels) {
        // The top border is a corner, the title, dashes to fill width - 2 columns, then a corner.
        rows.push_back("┌" + panel.title + repeat("─", width - 2 - panel.title.size()) + "┐");
        // Written as i + 2 < height so the loop runs height - 2 times without subtracting from a
        // size.
        for (std::size_t i = 0; i + 2 < panel.height; ++i) {
            rows.push_back("│" + padded(i < panel.rows.size() ? panel.rows[i] : "", width - 2) +
                           "│");
        }
        rows.push_back("└" + repeat("─", width - 2) + "┘");
    }
    return rows;
}

using Timeline = std::vector<std::pair<Clock::duration, BuildEvent>>;

// Unlike the model tests, the arrival times are kept here, because the screen shows clocks and
// step times.
BuildProgress after(const Timeline& timeline) {
    BuildProgress progress;
    for (const auto& [at, event] : timeline) {
        progress.apply_event(event, kStart + at);
    }
    return progress;
}

// Stage 2 of 2 ("builder") running its second of three instructions, after three output
// lines.
Timeline running_build() {
    // Stage 0's one step runs from 0s to 1.5s. Stage 1's first step is cached and its second has
    // been running since 3s. The plan gives 4 steps in all, 2 of them done, which is the "2/4" on
    // screen.
    return {
        {0s,
         BuildPlanned{
             .stages = {{.name = {}, .base_image = "golang:1.22", .instructions = 1},
                        {.name = "builder", .base_image = "node:20-alpine", .instructions = 3}}}},
        {0s, StageStarted{.index = 0, .name = std::nullopt, .base_image = "golang:1.22"}},
        {0s, InstructionStarted{.stage = 0, .index = 0, .instruction = {}, .text = "USER go"}},
        {1500ms, InstructionComplete{.stage = 0, .index = 0, .cached = false}},
        {1500ms, StageComplete{.index = 0}},
        {2s, StageStarted{.index = 1, .name = "builder", .base_image = "node:20-alpine"}},
        {2s, InstructionStarted{.stage = 1, .index = 0, .instruction = {}, .text = "WORKDIR /app"}},
        {2s, InstructionComplete{.stage = 1, .index = 0, .cached = true}},
        {3s, InstructionStarted{.stage = 1, .index = 1, .instruction = {}, .text = "RUN npm ci"}},
        {4s, Output{.line = "added 12 packages", .is_stderr = false}},
        {4s, Output{.line = "npm warn deprecated glob@7", .is_stderr = true}},
        {5s, Output{.line = "done", .is_stderr = false}},
    };
}

Timeline finished_build() {
    // RUN npm ci runs from 3s to 10s, shown as 7.0s, and COPY from 10s to 10.4s, shown as 0.4s.
    // BuildComplete at 11s stops the header clock at 11s even when now is 99s.
    Timeline timeline = running_build();
    timeline.insert(
        timeline.end(),
        {{10s, InstructionComplete{.stage = 1, .index = 1, .cached = false}},
         {10s, InstructionStarted{.stage = 1, .index = 2, .instruction = {}, .text = "COPY . ."}},
         {10400ms, InstructionComplete{.stage = 1, .index = 2, .cached = false}},
         {10400ms, StageComplete{.index = 1}},
         {11s, BuildComplete{.image_id = "sha256:0123abcd"}}});
    return timeline;
}

// Twelve 6-letter words are 83 columns, too wide for the 78 inner columns of an 80-column view.
// Through word11 they take 76 columns, so word12 wraps onto a line of its own.
const std::string kWords =
    "word01 word02 word03 word04 word05 word06 word07 word08 word09 word10 word11 word12";

Timeline failed_build() {
    Timeline timeline = running_build();
    // The failure at 9s stops the clock there, though the screen is drawn at 20s.
    timeline.emplace_back(9s, BuildFailed{.error = "npm ERR! code 1\n" + kWords + "\n"});
    return timeline;
}

struct ScreenCase {
    std::string what;
    Timeline events;
    Clock::duration now;
    std::uint16_t width;
    std::uint16_t height;
    std::vector<std::string> expected;
};

TEST(BuildView, WholeScreens) {
    // The bar takes 60 cells at width 80 and 100 at width 120; 2 of 4 steps fill 30 of 60. At 65s
    // the clock reads "1m 05s". At 24 rows the panels take 4, 5 and 15. A stage's steps are marked
    // ✓ done, ▶ running or ○ pending, and a cached step adds "[cached]". A finished build shows
    // each step's time at the right edge.
    const std::vector<ScreenCase> cases = {
        {"a fresh model waits for the build",
         {},
         0s,
         80,
         24,
         view(80,
              {{" Build Progress ", {"Initializing...", repeat("░", 60) + " 0/1 instructions"}, 4},
               {" Instructions ", {"Waiting for build to start..."}, 3},
               {" Output ", {"Waiting for output..."}, 17}})},
        {"the plan gives the stages and totals before the first stage starts",
         {{0s,
           BuildPlanned{.stages = {{.name = "deps", .base_image = "alpine", .instructions = 2},
                                   {.name = {}, .base_image = "deps", .instructions = 1},
                                   {.name = "web", .base_image = "scratch", .instructions = 4}}}}},
         3s,
         120,
         40,
         view(120, {{" Build Progress ",
                     {spread("Stage 1/3: deps (alpine)", "3s", 118),
                      repeat("░", 100) + " 0/7 instructions"},
                     4},
                    {" Stage: deps ", {"○", "○"}, 4},
                    {" Output ", {"Waiting for output..."}, 32}})},
        {"a running build with its clock, steps as written and output", running_build(), 65s, 80,
         24,
         view(80, {{" Build Progress ",
                    {spread("Stage 2/2: builder (node:20-alpine)", "1m 05s", 78),
                     repeat("█", 30) + repeat("░", 30) + " 2/4 instructions"},
                    4},
                   {" Stage: builder ", {"✓ WORKDIR /app [cached]", "▶ RUN npm ci", "○"}, 5},
                   {" Output ", {"added 12 packages", "npm warn deprecated glob@7", "done"}, 15}})},
        {"a finished build: each step's time, the clock stopped, the image", finished_build(), 99s,
         120, 40,
         view(120, {{" Build Progress ",
                     {spread("Stage 2/2: builder (node:20-alpine)", "11s", 118),
                      repeat("█", 100) + " 4/4 instructions"},
                     4},
                    {" Stage: builder ",
                     {"✓ WORKDIR /app [cached]", spread("✓ RUN npm ci", "7.0s", 118),
                      spread("✓ COPY . .", "0.4s", 118)},
                     5},
                    {" Output ", {"Build complete!", "", "Image: sha256:0123abcd"}, 31}})},
        {"a failed build: the error wrapped in the output panel", failed_build(), 20s, 80, 24,
         view(80, {{" Build Progress ",
                    {spread("Stage 2/2: builder (node:20-alpine)", "9s", 78),
                     repeat("█", 30) + repeat("░", 30) + " 2/4 instructions"},
                    4},
                   {" Stage: builder ", {"✓ WORKDIR /app [cached]", "▶ RUN npm ci", "○"}, 5},
                   {" Output ",
                    {"Build failed: npm ERR! code 1", kWords.substr(0, kWords.find(" word12")),
                     "word12"},
                    15}})},
    };
    for (const auto& c : cases) {
        const BuildProgress progress = after(c.events);
        Buffer buffer(Rect{0, 0, c.width, c.height});
        render(progress, buffer.area(), buffer, kStart + c.now);
        // rows_text reads every row as text, so one comparison covers borders, padding and
        // content.
        EXPECT_EQ(rows_text(buffer), c.expected) << c.what;
    }
}

TEST(BuildView, ColoursOfARunningAFinishedAndAFailedBuild) {
    Buffer running(Rect{0, 0, 80, 24});
    // Checked cells: (0,0) the header border, (1,1) and (78,1) the stage line and its clock, and
    // (63,2) the count beside the bar. Rows 5 to 7 hold the done, running and pending steps;
    // (16,5) is the "[" of "[cached]" and (3,6) is the R of RUN. Rows 10 and 11 hold the stdout
    // and stderr output lines.
    render(after(running_build()), running.area(), running, kStart + 65s);
    struct Look {
        termui::Position at;
        Color fg;
        Modifier modifier;
    };
    const Look looks[] = {
        {{0, 0}, Color::Blue, Modifier::None},     {{79, 3}, Color::Blue, Modifier::None},
        {{1, 1}, Color::Cyan, Modifier::None},     {{78, 1}, Color::White, Modifier::None},
        {{1, 2}, Color::Cyan, Modifier::None},     {{63, 2}, Color::White, Modifier::None},
        {{0, 4}, Color::DarkGray, Modifier::None}, {{1, 5}, Color::Green, Modifier::None},
        {{16, 5}, Color::Cyan, Modifier::Dim},     {{3, 6}, Color::Yellow, Modifier::Bold},
        {{1, 7}, Color::DarkGray, Modifier::None}, {{1, 10}, Color::White, Modifier::None},
        {{1, 11}, Color::Yellow, Modifier::None},
    };
    for (const auto& look : looks) {
        const auto* cell = running.cell(look.at);
        EXPECT_EQ(cell->fg, look.fg) << look.at.x << "," << look.at.y;
        EXPECT_EQ(cell->modifier, look.modifier) << look.at.x << "," << look.at.y;
    }
    Buffer finished(Rect{0, 0, 120, 40});
    render(after(finished_build()), finished.area(), finished, kStart + 99s);
    // A finished build turns the header border, the stage line and the first output line green.
    for (const termui::Position at : {termui::Position{0, 0}, {1, 1}, {1, 10}}) {
        EXPECT_EQ(finished.cell(at)->fg, Color::Green) << at.x << "," << at.y;
    }
    // Column 115 of row 6 falls inside "7.0s", right-aligned within the 118 inner columns.
    EXPECT_EQ(finished.cell({115, 6})->fg, Color::DarkGray) << "a step's time";
    Buffer failed(Rect{0, 0, 80, 24});
    render(after(failed_build()), failed.area(), failed, kStart + 20s);
    // A failed build turns them red, including (1,12), the wrapped last line of the error.
    for (const termui::Position at : {termui::Position{0, 0}, {1, 1}, {1, 10}, {1, 12}}) {
        EXPECT_EQ(failed.cell(at)->fg, Color::Red) << at.x << "," << at.y;
    }
}

struct HeadingCase {
    std::vector<BuildEvent> events;
    std::string stage_line;
    std::string panel_title;
};

TEST(BuildView, NamesTheCurrentStage) {
    // Without a name the heading shows only "(image)" and the panel is titled by 1-based number. A
    // stage index of 2 with no plan counts 3 stages. The last case lists every running stage after
    // "running:", by name or else by number.
    const HeadingCase cases[] = {
        {{}, "Initializing...", " Instructions "},
        {{StageStarted{.index = 0, .name = std::nullopt, .base_image = "alpine"}},
         "Stage 1/1: (alpine)",
         " Stage 1 "},
        {{StageStarted{.index = 2, .name = "web", .base_image = "nginx"}},
         "Stage 3/3: web (nginx)",
         " Stage: web "},
        {{BuildPlanned{.stages = {{.name = "left", .base_image = "a", .instructions = 1},
                                  {.name = {}, .base_image = "b", .instructions = 1},
                                  {.name = {}, .base_image = "c", .instructions = 1}}},
          StageStarted{.index = 0, .name = "left", .base_image = "a"},
          StageStarted{.index = 1, .name = {}, .base_image = "b"}},
         "Stage 2/3: (b) | running: left, 2",
         " Stage 2 "},
    };
    for (const auto& c : cases) {
        BuildProgress progress;
        for (const auto& event : c.events) {
            progress.apply_event(event, kStart);
        }
        Buffer buffer(Rect{0, 0, 100, 30});
        render(progress, buffer.area(), buffer, kStart);
        EXPECT_EQ(row_text(buffer, 1),
                  "│" + spread(c.stage_line, c.events.empty() ? "" : "0s", 98) + "│");
        EXPECT_THAT(row_text(buffer, 4), StartsWith("┌" + c.panel_title + "─"));
    }
}

void add_output(BuildProgress& progress, std::size_t lines) {
    // Lines are named L1 to Ln; even-numbered ones are marked stderr.
    for (std::size_t i = 1; i <= lines; ++i) {
        progress.apply_event(Output{.line = "L" + std::to_string(i), .is_stderr = i % 2 == 0},
                             kStart);
    }
}

TEST(BuildView, ASmallScreenGivesTheOutputTheRowsTheStepsDoNotNeed) {
    BuildProgress progress;
    progress.apply_event(StageStarted{.index = 0, .name = "app", .base_image = "alpine"}, kStart);
    for (std::size_t i = 0; i < 5; ++i) {
        progress.apply_event(
            InstructionStarted{
                .stage = 0, .index = i, .instruction = {}, .text = "Step " + std::to_string(i + 1)},
            kStart);
    }
    // Set by hand so that the one row the steps panel gets shows Step 4, with "(4/5)" giving its
    // place.
    progress.current_instruction = 3;
    add_output(progress, 30);
    // Drawn one cell in from every edge of a larger buffer.
    Buffer buffer(Rect{0, 0, 82, 17});
    // The area sits one cell in from each edge, so the outer ring of the buffer must stay blank.
    render(progress, Rect{1, 1, 80, 15}, buffer, kStart + 2s);
    std::vector<std::string> expected = {std::string(82, ' ')};
    // The 15 rows split as 4 for the header, 3 for the steps and 8 for the output, so 6 output
    // rows show L25 to L30.
    for (const auto& row : view(
             80,
             {{" Build Progress ",
               {spread("Stage 1/1: app (alpine)", "2s", 78), repeat("░", 60) + " 0/5 instructions"},
               4},
              {" Stage: app ", {spread("▶ Step 4", "(4/5)", 78)}, 3},
              {" Output ",
               {"L25", "L26", "L27", "L28", "L29", spread("L30", " 100%  ", 78)},
               8}})) {
        expected.push_back(" " + row + " ");
    }
    expected.emplace_back(82, ' ');
    EXPECT_EQ(rows_text(buffer), expected);
    // output_rows reports the same 6 rows the pane drew, which is the figure scroll moves must be
    // given.
    EXPECT_EQ(output_rows(progress, Rect{1, 1, 80, 15}), 6u);
}

TEST(BuildView, TinyAreasDrawLessAndStayInside) {
    BuildProgress progress = after(running_build());
    add_output(progress, 50);
    // The areas include zero and one cell, a wide flat strip and a tall thin one, each placed 2
    // cells in.
    const Rect areas[] = {{2, 2, 0, 0},   {2, 2, 1, 1},  {2, 2, 3, 3},  {2, 2, 8, 5},
                          {2, 2, 200, 2}, {2, 2, 2, 60}, {2, 2, 30, 18}};
    for (const auto& area : areas) {
        const Rect around{0, 0, static_cast<std::uint16_t>(area.width + 4),
                          static_cast<std::uint16_t>(area.height + 4)};
        Buffer buffer(around);
        // An hour later, so the clock is at its widest.
        render(progress, area, buffer, kStart + 1h);
        Buffer outside = buffer;
        // Clearing the area leaves only what render wrote outside it, which must match an
        // untouched buffer.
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

TEST(BuildView, FollowingShowsTheNewestLinesAndOneLineUpMovesOneLine) {
    // With 40 lines, heights 15, 19 and 30 leave 6, 10 and 21 output rows, starting at row 8 below
    // the header and the empty steps panel. Following shows L35, L31 or L20 first; one line up
    // starts one line earlier.
    const FollowCase cases[] = {{15, 8, 6, "L34"}, {19, 8, 10, "L30"}, {30, 8, 21, "L19"}};
    for (const auto& c : cases) {
        BuildProgress progress;
        add_output(progress, 40);
        Buffer following(Rect{0, 0, 80, c.height});
        render(progress, following.area(), following, kStart);
        const auto last_row = static_cast<std::uint16_t>(c.first_output_row + c.shown - 1);
        EXPECT_THAT(row_text(following, last_row), StartsWith("│L40 ")) << c.height << " rows";
        EXPECT_EQ(output_rows(progress, following.area()), c.shown) << c.height << " rows";

        // The move is given the output size and the row count from output_rows, the same figures
        // render uses.
        progress.scroll.move(ScrollMove::LineUp, progress.output.size(), c.shown);
        Buffer scrolled(Rect{0, 0, 80, c.height});
        render(progress, scrolled.area(), scrolled, kStart);
        EXPECT_THAT(row_text(scrolled, c.first_output_row),
                    StartsWith("│" + c.first_after_scroll_up + " "))
            << c.height << " rows";
    }
}

}  // namespace
}  // namespace kelvo::builder::tui
