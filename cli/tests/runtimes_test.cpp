#include "views/runtimes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "named_keys.hpp"
#include "screen_rows.hpp"
#include "views/runtimes_panels.hpp"

namespace kelvo::cli {
namespace {

using termui::Buffer;
using termui::Color;
using termui::KeyCode;
using termui::KeyEvent;
using termui::Modifier;
using termui::Rect;
using testing::kDown;
using testing::kEnter;
using testing::kEsc;
using testing::kUp;
using testing::repeat;
using testing::screen_row;
using testing::screen_rows;
using testing::screen_text;

const std::string kHintRow = "└" + repeat("─", 15) +
                             "j/k: navigate | Enter: toggle detail | Esc: back" + repeat("─", 15) +
                             "┘";

TEST(RuntimesKeys, MoveWithinTheTableToggleTheDetailAndLeaveOnlyWithEsc) {
    struct Step {
        KeyEvent key;
        int times;
        RuntimesState after;
    };
    const Step steps[] = {
        {kUp, 1, {0, false}},
        {KeyEvent::character(U'j'), 2, {2, false}},
        {kEnter, 1, {2, true}},
        {kDown, 10, {7, true}},  // bun is the last row
        {KeyEvent::character(U'k'), 1, {6, true}},
        {KeyEvent::character(U'j', termui::KeyModifiers::Control), 1, {7, true}},
        {KeyEvent::character(U'q'), 1, {7, true}},
        {KeyEvent::key(KeyCode::Backspace), 1, {7, true}},
        {kEnter, 1, {7, false}},
        {kUp, 9, {0, false}},
    };
    RuntimesState state;
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            EXPECT_EQ(handle_runtimes_key(state, step.key), ViewAction::Stay);
        }
        EXPECT_EQ(state, step.after);
    }
    EXPECT_EQ(handle_runtimes_key(state, kEsc), ViewAction::BackToMenu);
}

TEST(RuntimesRender, TableAlone) {
    Buffer buffer(Rect{0, 0, 80, 24});
    render_runtimes(RuntimesState{.selected = 2, .show_detail = false}, buffer.area(), buffer);

    std::vector<std::string> expected{
        "┌ Runtime Templates " + repeat("─", 59) + "┐",
        "│┌ Available Runtimes " + repeat("─", 56) + "┐│",
    };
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
    while (expected.size() < 22) {
        expected.push_back("││" + std::string(76, ' ') + "││");
    }
    expected.push_back("│└" + repeat("─", 76) + "┘│");
    expected.push_back(kHintRow);
    EXPECT_EQ(screen_rows(buffer), expected);

    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Blue);
    EXPECT_EQ(buffer.cell({2, 2})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({2, 2})->modifier, Modifier::Bold);
    EXPECT_EQ(buffer.cell({38, 2})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({2, 5})->fg, Color::White);
    EXPECT_EQ(buffer.cell({2, 5})->bg, Color::Reset);
    // The selected row is blue from edge to edge, blanks included.
    for (const std::uint16_t x : {2, 16, 60, 77}) {
        EXPECT_EQ(buffer.cell({x, 6})->bg, Color::Blue) << x;
    }
    EXPECT_EQ(buffer.cell({2, 6})->fg, Color::White);
    EXPECT_EQ(buffer.cell({20, 23})->fg, Color::DarkGray);
}

// The detail panel's rows, blanks at the end removed.
std::vector<std::string> panel_rows(const Buffer& buffer, std::uint16_t x, std::uint16_t width,
                                    std::uint16_t first, std::uint16_t last) {
    std::vector<std::string> rows;
    for (std::uint16_t y = first; y <= last; ++y) {
        std::string row = screen_text(buffer, x, y, width);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

TEST(RuntimesRender, DetailBesideTheTable) {
    Buffer buffer(Rect{0, 0, 80, 24});
    render_runtimes(RuntimesState{.selected = 4, .show_detail = true}, buffer.area(), buffer);

    EXPECT_EQ(screen_row(buffer, 1),
              "│┌ Available Runtimes " + repeat("─", 17) + "┐┌ Detail " + repeat("─", 29) + "┐│");
    EXPECT_EQ(
        panel_rows(buffer, 2, 37, 2, 11),
        (std::vector<std::string>{
            "Runtime        Detect Files         D", "", "node20         package.json         N",
            "node22         package.json         N", "python312      requirements.txt, py P",
            "python313      requirements.txt, py P", "rust           Cargo.toml           R",
            "go             go.mod               G", "deno           deno.json, deno.json D",
            "bun            bun.lockb            B"}));
    EXPECT_EQ(panel_rows(buffer, 41, 37, 2, 21),
              (std::vector<std::string>{"rust",
                                        "",
                                        "Description: Rust - Static musl binar",
                                        "",
                                        "Detection Files:",
                                        "  - Cargo.toml",
                                        "",
                                        "Generated Dockerfile:",
                                        "# Multi-stage build for Rust",
                                        "# Produces a minimal static binary us",
                                        "# Uses cache mounts for faster rebuil",
                                        "",
                                        "FROM rust:alpine AS builder",
                                        "WORKDIR /app",
                                        "",
                                        "# Install musl-dev for static linking",
                                        "RUN apk add --no-cache musl-dev",
                                        "",
                                        "# Copy manifests first",
                                        "COPY Cargo.toml Cargo.lock ./"}));
    EXPECT_EQ(screen_row(buffer, 22), "│└" + repeat("─", 37) + "┘└" + repeat("─", 37) + "┘│");
    EXPECT_EQ(screen_row(buffer, 23), kHintRow);

    EXPECT_EQ(buffer.cell({2, 8})->bg, Color::Blue);  // rust's table row
    const auto style_at = [&](std::uint16_t x, std::uint16_t y) {
        const auto& cell = *buffer.cell({x, y});
        return std::pair(cell.fg, cell.modifier);
    };
    EXPECT_EQ(style_at(41, 2), std::pair(Color::Cyan, Modifier::Bold));  // the name
    EXPECT_EQ(style_at(41, 4), std::pair(Color::DarkGray, Modifier::None));
    EXPECT_EQ(style_at(54, 4), std::pair(Color::White, Modifier::None));
    EXPECT_EQ(style_at(41, 7), std::pair(Color::DarkGray, Modifier::None));  // "  - "
    EXPECT_EQ(style_at(45, 7), std::pair(Color::Yellow, Modifier::None));
    EXPECT_EQ(style_at(41, 9), std::pair(Color::DarkGray, Modifier::None));
    EXPECT_EQ(style_at(41, 10), std::pair(Color::DarkGray, Modifier::None));  // comment
    EXPECT_EQ(style_at(41, 14), std::pair(Color::Cyan, Modifier::None));      // FROM
    EXPECT_EQ(style_at(41, 15), std::pair(Color::White, Modifier::None));     // WORKDIR
    EXPECT_EQ(style_at(41, 18), std::pair(Color::Cyan, Modifier::None));      // RUN
}

TEST(RuntimesRender, ContinuationLinesOfARunStayWhite) {
    Buffer buffer(Rect{0, 0, 120, 40});
    render_runtimes(RuntimesState{.selected = 4, .show_detail = true}, buffer.area(), buffer);
    // Half of the 118 inner columns each; the detail's text starts at column 61.
    EXPECT_EQ(screen_text(buffer, 61, 27, 57),
              "RUN --mount=type=cache,target=/usr/local/cargo/registry \\");
    EXPECT_EQ(screen_text(buffer, 61, 28, 52),
              "    --mount=type=cache,target=/usr/local/cargo/git \\");
    EXPECT_EQ(buffer.cell({61, 27})->fg, Color::Cyan);
    EXPECT_EQ(buffer.cell({65, 28})->fg, Color::White);
    EXPECT_EQ(buffer.cell({65, 29})->fg, Color::White);
}

TEST(RuntimesRender, DockerfileLinesAreColouredByHowTheyStart) {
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
    for (const bool detail : {false, true}) {
        for (const Rect area : {Rect{0, 0, 0, 0}, Rect{0, 0, 1, 1}, Rect{0, 0, 2, 2},
                                Rect{0, 0, 30, 8}, Rect{0, 0, 300, 4}}) {
            Buffer buffer(area);
            render_runtimes(RuntimesState{.selected = 7, .show_detail = detail}, area, buffer);
        }
    }
    Buffer buffer(Rect{0, 0, 40, 8});
    render_runtimes(RuntimesState{}, buffer.area(), buffer);
    // Header, empty row, then the rows that fit: node20 and node22.
    EXPECT_EQ(screen_text(buffer, 2, 4, 9), "node20   ");
    EXPECT_EQ(screen_text(buffer, 2, 5, 9), "node22   ");
    EXPECT_EQ(screen_row(buffer, 6), "│└" + repeat("─", 36) + "┘│");
}

}  // namespace
}  // namespace kelvo::cli
