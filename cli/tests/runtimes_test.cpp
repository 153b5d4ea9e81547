/*
 * Tests the runtime templates view through RuntimesState. Key handling moves the selection,
 * toggles and pages the detail, starts a build from the selected template, or writes that template
 * as a Dockerfile into the context directory. Rendering into buffers of several sizes is checked
 * row by row as text and cell by cell for colour and modifiers. A render records the detail's page
 * height and wrapped row count in the state, and the paging tests read these back. Expected
 * screens are assembled from kHintRow and repeat(), so every border adds up to the buffer's width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "kelvo/test_support/temp_dir.hpp"
#include "named_keys.hpp"
#include "screen_rows.hpp"
#include "temp_tree.hpp"
#include "views/runtimes_view.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using termui::Buffer;
using termui::Color;
using termui::KeyCode;
using termui::KeyEvent;
using termui::Modifier;
using termui::Rect;
using testing::kDown;
using testing::kEnter;
using testing::kEsc;
using testing::kPageDown;
using testing::kPageUp;
using testing::kUp;
using testing::repeat;
using testing::screen_row;
using testing::screen_rows;
using testing::screen_text;
using testing::TempTree;

// The outer box's bottom border, which carries the key hints; it is the last row of every screen
// of this view at 80 columns.
const std::string kHintRow =
    "└──j/k: navigate | Enter: detail | b: build | w: write Dockerfile | Esc: back──┘";

TEST(RuntimesKeys, MoveWithinTheTableToggleTheDetailAndLeaveOnlyWithEsc) {
    struct Step {
        KeyEvent key;
        int times;
        std::size_t selected;
        bool show_detail;
    };
    // Each step presses its key `times` times and then checks the selection and the detail flag.
    // Up at row 0 and Down past bun both clamp, Enter toggles the detail, Ctrl-j moves down like
    // j, and q and Backspace change nothing.
    const Step steps[] = {
        {kUp, 1, 0, false},
        {KeyEvent::character(U'j'), 2, 2, false},
        {kEnter, 1, 2, true},
        {kDown, 10, 7, true},  // bun is the last row
        {KeyEvent::character(U'k'), 1, 6, true},
        {KeyEvent::character(U'j', termui::KeyModifiers::Control), 1, 7, true},
        {KeyEvent::character(U'q'), 1, 7, true},
        {KeyEvent::key(KeyCode::Backspace), 1, 7, true},
        {kEnter, 1, 7, false},
        {kUp, 9, 0, false},
    };
    RuntimesState state;
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            // Every key except Esc returns Stay, including q and Backspace.
            EXPECT_EQ(state.handle_key(step.key), ViewAction::Stay);
        }
        EXPECT_EQ(std::pair(state.selected, state.show_detail),
                  std::pair(step.selected, step.show_detail));
    }
    EXPECT_EQ(state.handle_key(kEsc), ViewAction::BackToMenu);
}

TEST(RuntimesKeys, BBuildsTheSelectedTemplate) {
    RuntimesState state;
    // Selection starts at 0, which is node20; five Downs reach row 5, which is go.
    EXPECT_EQ(state.handle_key(KeyEvent::character(U'b')),
              ViewAction::start_build_from_template(builder::Runtime::Node20));
    for (int i = 0; i < 5; ++i) {
        state.handle_key(kDown);
    }
    EXPECT_EQ(state.handle_key(KeyEvent::character(U'b')),
              ViewAction::start_build_from_template(builder::Runtime::Go));
}

TEST(RuntimesKeys, WWritesTheTemplateOnceAndNeverOverwrites) {
    TempTree tree;
    // Selection 5 is go, and context is the directory the Dockerfile is written into.
    RuntimesState state{.context = tree.root(), .selected = 5};
    const std::string dockerfile = platform::path_to_display(tree.root() / "Dockerfile");

    // A write keeps the view open and reports through notice, whose flag is true on success; the
    // message names the displayed path and the template's name.
    EXPECT_EQ(state.handle_key(KeyEvent::character(U'w')), ViewAction::Stay);
    EXPECT_EQ(state.notice, (WriteNotice{true, "Wrote " + dockerfile + " from the go template"}));
    EXPECT_EQ(test_support::read_text(tree.root() / "Dockerfile"),
              builder::runtime_dockerfile(builder::Runtime::Go));

    // Any other key clears the notice.
    state.handle_key(kUp);
    EXPECT_FALSE(state.notice);
    // A second write finds the existing file, reports it with a false flag, and leaves its content
    // as the first write left it.
    state.handle_key(KeyEvent::character(U'w'));
    EXPECT_EQ(state.notice, (WriteNotice{false, dockerfile + " already exists: nothing written"}));
    EXPECT_EQ(test_support::read_text(tree.root() / "Dockerfile"),
              builder::runtime_dockerfile(builder::Runtime::Go));

    const fs::path missing = tree.root() / "missing";
    // When the context directory does not exist, the failure message carries the system's error
    // text and code after the path.
    EXPECT_EQ(write_template_dockerfile(missing, builder::Runtime::Bun),
              (WriteNotice{false, "Cannot write " + platform::path_to_display(missing) +
                                      "/Dockerfile: No such file or directory (os error 2)"}));
}

// The detail scrolls by the page it showed last, never past its last page, and starts at the
// top again for another template.
TEST(RuntimesKeys, PageKeysScrollTheDetail) {
    // Rust (row 4) with the detail open; at 80x24 the detail shows 20 rows per page.
    RuntimesState state{.selected = 4, .show_detail = true};
    Buffer buffer(Rect{0, 0, 80, 24});
    state.render(buffer.area(), buffer);
    ASSERT_EQ(state.detail_page, 20u);
    // detail_rows is the wrapped row count from the render, so last is the largest scroll offset,
    // which lies more than one page in.
    const std::size_t last = state.detail_rows - 20;
    ASSERT_GT(last, 20u);

    // PgUp at the top stays at 0.
    state.handle_key(kPageUp);
    EXPECT_EQ(state.detail_scroll, 0u);
    state.handle_key(kPageDown);
    EXPECT_EQ(state.detail_scroll, 20u);
    // Ten more pages stop at last instead of scrolling past the end.
    for (int i = 0; i < 10; ++i) {
        state.handle_key(kPageDown);
    }
    EXPECT_EQ(state.detail_scroll, last);
    state.handle_key(kPageUp);
    // PgUp from the clamped end steps back one full page, not back to a page boundary.
    EXPECT_EQ(state.detail_scroll, last - 20);
    // Moving the selection resets the scroll to the top.
    state.handle_key(kDown);
    EXPECT_EQ(state.detail_scroll, 0u);
}

TEST(RuntimesRender, TableAlone) {
    Buffer buffer(Rect{0, 0, 80, 24});
    RuntimesState{.selected = 2}.render(buffer.area(), buffer);

    // The outer box is titled Runtime Templates and the table's box sits inside it; 59 and 56
    // dashes fill each top border out to 80 columns.
    std::vector<std::string> expected{
        "┌ Runtime Templates " + repeat("─", 59) + "┐",
        "│┌ Available Runtimes " + repeat("─", 56) + "┐│",
    };
    // Each row is cut to columns of 15 and 21 cells, and the description fills the remaining 40,
    // so long detect lists and descriptions are cut off with no ellipsis. Each row is then padded
    // to the 76 inner columns.
    for (const char* row : {
             "Runtime        Detect Files         Description                             ",
             "",
             "node20         package.json         Node.js 20 (LTS) - Alpine-based, product",
             "node22         package.json         Node.js 22 (Current) - Alpine-based, pro",
             "python312      requirements.txt, py Python 3.12 - Slim Debian-based with pip",
             "python313      requirements.txt, py Python 3.13 - Slim Debian-based with pip",
             "rust           Cargo.toml           Rust - Static musl binary, minimal Alpin",
             "go             go.mod               Go - Static binary, minimal Alpine runti",
             "deno           deno.json, deno.json Deno - Official runtime with TypeScript ",
             "bun            bun.lockb            Bun - Fast JavaScript runtime and bundle",
         }) {
        std::string text = row;
        text.resize(76, ' ');
        expected.push_back("││" + text + "││");
    }
    // Blank rows fill the table box through row 21; row 22 is its bottom border and row 23 the
    // hint row.
    while (expected.size() < 22) {
        expected.push_back("││" + std::string(76, ' ') + "││");
    }
    expected.push_back("│└" + repeat("─", 76) + "┘│");
    expected.push_back(kHintRow);
    EXPECT_EQ(screen_rows(buffer), expected);

    // The outer border is blue, and the header cells at columns 2 and 38 of row 2 are bold cyan.
    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Blue);
    EXPECT_EQ(buffer.cell({2, 2})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({2, 2})->modifier, Modifier::Bold);
    EXPECT_EQ(buffer.cell({38, 2})->fg, Color::Cyan);
    // Row 5 is node22, which is not selected: white text on the terminal's own background.
    EXPECT_EQ(buffer.cell({2, 5})->fg, Color::White);
    EXPECT_EQ(buffer.cell({2, 5})->bg, Color::Reset);
    // The selected row is blue from edge to edge, blanks included.
    for (const std::uint16_t x : {2, 16, 60, 77}) {
        EXPECT_EQ(buffer.cell({x, 6})->bg, Color::Blue) << x;
    }
    EXPECT_EQ(buffer.cell({2, 6})->fg, Color::White);
    // Row 23 is the hint row, drawn in dark gray.
    EXPECT_EQ(buffer.cell({20, 23})->fg, Color::DarkGray);
}

// The detail wraps at its box and scrolls a page at a time; the keys open it on rust (row 4).
TEST(RuntimesRender, DetailBesideTheTableWrapsAndScrolls) {
    // The table's 37 inner columns when the detail takes the right half: the description column is
    // cut to its first letter.
    const std::vector<std::string> table{
        "Runtime        Detect Files         D", "                                     ",
        "node20         package.json         N", "node22         package.json         N",
        "python312      requirements.txt, py P", "python313      requirements.txt, py P",
        "rust           Cargo.toml           R", "go             go.mod               G",
        "deno           deno.json, deno.json D", "bun            bun.lockb            B",
    };
    const struct {
        const char* what;
        std::vector<KeyEvent> keys;
        std::vector<std::string> detail;
    } cases[] = {
        {"the top",
         {kDown, kDown, kDown, kDown, kEnter},
         {"rust",
          "",
          "Description: Rust - Static musl",
          "binary, minimal Alpine runtime",
          "",
          "Detection Files:",
          "  - Cargo.toml",
          "",
          "Generated Dockerfile:",
          "# Multi-stage build for Rust",
          "# Produces a minimal static binary",
          "using musl",
          "# Uses cache mounts for faster",
          "rebuilds",
          "",
          "FROM rust:alpine AS builder",
          "WORKDIR /app",
          "",
          "# Install musl-dev for static linking",
          "RUN apk add --no-cache musl-dev"}},
        {"the last page, however often PgDn is pressed",
         {kDown, kDown, kDown, kDown, kEnter, kPageDown, kPageDown, kPageDown, kPageDown},
         {"    --mount=type=cache,target=/usr/lo",
          "cal/cargo/git \\",
          "    --mount=type=cache,target=/app/ta",
          "rget \\",
          "    cargo build --release && \\",
          "    name=$(sed -n 's/^name *=",
          "*\"\\(.*\\)\"/\\1/p' Cargo.toml | head -n",
          "1) && \\",
          "    cp \"target/release/$name\"",
          "/app/app",
          "",
          "FROM alpine:latest",
          "WORKDIR /app",
          "",
          "# Copy the built binary",
          "COPY --from=builder /app/app ./app",
          "",
          "# Default command - override with",
          "your binary name",
          "CMD [\"./app\"]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimesState state;
        Buffer buffer(Rect{0, 0, 80, 24});
        // Rendering before each key lets the page keys use the page height of the latest render.
        for (const auto& key : c.keys) {
            state.render(buffer.area(), buffer);
            state.handle_key(key);
        }
        // A fresh buffer, so no cells from the earlier renders remain.
        buffer = Buffer(Rect{0, 0, 80, 24});
        state.render(buffer.area(), buffer);

        std::vector<std::string> expected{
            "┌ Runtime Templates " + repeat("─", 59) + "┐",
            "│┌ Available Runtimes " + repeat("─", 17) + "┐┌ Detail " + repeat("─", 29) + "┐│",
        };
        // Twenty rows of two boxes side by side, each padded to 37 inner columns; table rows after
        // bun are blank, and every case must list twenty detail rows.
        for (std::size_t row = 0; row < 20; ++row) {
            std::string left = row < table.size() ? table[row] : "";
            std::string right = c.detail[row];
            left.resize(37, ' ');
            right.resize(37, ' ');
            expected.push_back("││" + left + "││" + right + "││");
        }
        // The scroll hint sits in the detail's bottom border, with 9 dashes on each side of its 19
        // characters, filling the 37 columns.
        expected.push_back("│└" + repeat("─", 37) + "┘└" + repeat("─", 9) + " PgUp/PgDn: scroll " +
                           repeat("─", 9) + "┘│");
        expected.push_back(kHintRow);
        EXPECT_EQ(screen_rows(buffer), expected);
    }
}

TEST(RuntimesRender, DetailColours) {
    Buffer buffer(Rect{0, 0, 80, 24});
    RuntimesState{.selected = 4, .show_detail = true}.render(buffer.area(), buffer);
    // Rows 2 and 3 are the header and the blank row, so rust's row, index 4, is drawn at row 8.
    EXPECT_EQ(buffer.cell({2, 8})->bg, Color::Blue);  // rust's table row
    const auto style_at = [&](std::uint16_t x, std::uint16_t y) {
        const auto& cell = *buffer.cell({x, y});
        return std::pair(cell.fg, cell.modifier);
    };
    // Column 41 is the first text column of the detail box, after the table's 37 columns and two
    // border columns. Column 54 is 13 cells into "Description: ", so the label is dark gray and
    // the value white.
    EXPECT_EQ(style_at(41, 2), std::pair(Color::Cyan, Modifier::Bold));  // the name
    EXPECT_EQ(style_at(41, 4), std::pair(Color::DarkGray, Modifier::None));
    EXPECT_EQ(style_at(54, 4), std::pair(Color::White, Modifier::None));
    EXPECT_EQ(style_at(41, 5), std::pair(Color::White, Modifier::None));     // wrapped on
    // Row 8 is "  - Cargo.toml": the dash prefix is dark gray and the file name, 4 cells in, is
    // yellow.
    EXPECT_EQ(style_at(41, 8), std::pair(Color::DarkGray, Modifier::None));  // "  - "
    EXPECT_EQ(style_at(45, 8), std::pair(Color::Yellow, Modifier::None));
    EXPECT_EQ(style_at(41, 10), std::pair(Color::DarkGray, Modifier::None));
    EXPECT_EQ(style_at(41, 11), std::pair(Color::DarkGray, Modifier::None));  // comment
    // A wrapped comment row stays dark gray, just as a wrapped description row at row 5 stays
    // white.
    EXPECT_EQ(style_at(41, 13), std::pair(Color::DarkGray, Modifier::None));  // wrapped on
    EXPECT_EQ(style_at(41, 17), std::pair(Color::Cyan, Modifier::None));      // FROM
    EXPECT_EQ(style_at(41, 18), std::pair(Color::White, Modifier::None));     // WORKDIR
    EXPECT_EQ(style_at(41, 21), std::pair(Color::Cyan, Modifier::None));      // RUN
    // Column 50 is the first letter of the scroll hint in the detail's bottom border.
    EXPECT_EQ(style_at(50, 22), std::pair(Color::DarkGray, Modifier::None));  // scroll hint
}

TEST(RuntimesRender, ContinuationLinesOfARunStayWhite) {
    // At 120x40 the RUN line and its first continuation both fit without wrapping.
    Buffer buffer(Rect{0, 0, 120, 40});
    RuntimesState{.selected = 4, .show_detail = true}.render(buffer.area(), buffer);
    // Half of the 118 inner columns each; the detail's text starts at column 61.
    EXPECT_EQ(screen_text(buffer, 61, 28, 57),
              "RUN --mount=type=cache,target=/usr/local/cargo/registry \\");
    EXPECT_EQ(screen_text(buffer, 61, 29, 52),
              "    --mount=type=cache,target=/usr/local/cargo/git \\");
    // Only the row that starts with RUN is cyan; the indented continuation rows below it are
    // white.
    EXPECT_EQ(buffer.cell({61, 28})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({65, 29})->fg, Color::White);
    EXPECT_EQ(buffer.cell({65, 30})->fg, Color::White);
}

TEST(RuntimesRender, DockerfileLinesAreColouredByHowTheyStart) {
    // Only the first characters decide the colour. A line starting with FROM or RUN is cyan, even
    // as part of a longer word, and one starting with # is dark gray. Indented, lowercase and
    // empty lines are white.
    const std::pair<const char*, Color> cases[] = {
        {"FROM alpine", Color::Cyan},
        {"RUN make", Color::Cyan},
        {"FROMAGE", Color::Cyan},
        {"RUNNER", Color::Cyan},
        {"# comment", Color::DarkGray},
        {"#", Color::DarkGray},
        {"  RUN make", Color::White},
        {"run make", Color::White},
        {"COPY . .", Color::White},
        {" # indented", Color::White},
        {"", Color::White},
    };
    for (const auto& [line, color] : cases) {
        EXPECT_EQ(dockerfile_line_style(line), termui::Style{.fg = color}) << line;
    }
}

TEST(RuntimesRender, SmallAreasCutRowsWithoutFault) {
    // Each area, from empty up to very wide but only four rows high, must render with or without
    // the detail; nothing is checked beyond the render completing.
    for (const bool detail : {false, true}) {
        for (const Rect area : {Rect{0, 0, 0, 0}, Rect{0, 0, 1, 1}, Rect{0, 0, 2, 2},
                                Rect{0, 0, 30, 8}, Rect{0, 0, 300, 4}}) {
            Buffer buffer(area);
            RuntimesState{.selected = 7, .show_detail = detail}.render(area, buffer);
        }
    }
    Buffer buffer(Rect{0, 0, 40, 8});
    RuntimesState{}.render(buffer.area(), buffer);
    // Header, empty row, then the rows that fit: node20 and node22.
    EXPECT_EQ(screen_text(buffer, 2, 4, 9), "node20   ");
    EXPECT_EQ(screen_text(buffer, 2, 5, 9), "node22   ");
    // Row 6 is the table box's bottom border: 36 dashes plus four corner and side glyphs fill the
    // 40 columns.
    EXPECT_EQ(screen_row(buffer, 6), "│└" + repeat("─", 36) + "┘│");
}

}  // namespace
}  // namespace kelvo::cli
