// The main menu and the help overlay, rendered into buffers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "kelvo/platform/channel.hpp"
#include "screen_rows.hpp"
#include "views/help_overlay.hpp"
#include "views/main_menu_view.hpp"

namespace kelvo::cli {
namespace {

using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;
using testing::repeat;
using testing::screen_rows;

// The standard screen while buildah is being looked for.
const std::vector<std::string> full_menu{
    "┌ kelvo-cli ───────────────────────────────────────────────────────────────────┐",
    "│                         _  __       _                                        │",
    "│                        | |/ /      | |                                       │",
    "│                        | ' /   ___ | |__   __  ___                           │",
    "│                        |  <   / _ \\| |\\ \\ / / / _ \\                          │",
    "│                        | . \\ |  __/| | \\ V / | (_) |                         │",
    "│                        |_|\\_\\ \\___||_|  \\_/   \\___/                          │",
    "│                                                                              │",
    "│                           Container Image Builder                            │",
    "│                             Looking for buildah…                             │",
    "│                                                                              │",
    "│┌ Menu ──────────────────────────────────────────────────────────────────────┐│",
    "││   > Build Image                                                            ││",
    "││     Interactive image build wizard                                         ││",
    "││     Validate                                                               ││",
    "││     Validate a Dockerfile or KImagefile                                    ││",
    "││     Runtimes                                                               ││",
    "││     Browse available runtime templates                                     ││",
    "││     Quit                                                                   ││",
    "││     Exit kelvo-cli                                                         ││",
    "│└────────────────────────────────────────────────────────────────────────────┘│",
    "│                                                                              │",
    "│                         Press ? for help | q to quit                         │",
    "└──────────────────────────────────────────────────────────────────────────────┘",
};

// A default BuildahStatus is the still-looking state, drawn as "Looking for buildah…".
Buffer render_menu(std::size_t selected, Rect area, BuildahStatus buildah = {}) {
    Buffer buffer(area);
    MainMenu{.selected = selected, .buildah = std::move(buildah)}.render(area, buffer);
    return buffer;
}

Buffer render_help(Rect area) {
    Buffer buffer(area);
    render_help_overlay(area, buffer);
    return buffer;
}

// Dereferences the cell at (x, y) directly. Callers pass coordinates inside the buffer's area.
const termui::Cell& at(const Buffer& buffer, std::uint16_t x, std::uint16_t y) {
    return *buffer.cell({x, y});
}

// Fifteen rows leave the menu box three: the first entry's line fits, the rest and the footer
// are left out.
std::vector<std::string> squeezed_menu() {
    // The first eleven rows (border, banner, subtitle and the two status rows) are kept unchanged.
    // Fifteen rows minus those and the bottom border leave three for the menu box: top, one entry
    // line and bottom.
    std::vector<std::string> rows(full_menu.begin(), full_menu.begin() + 11);
    rows.push_back(
        "│┌ Menu ──────────────────────────────────────────────────────────────────────┐│");
    rows.push_back(
        "││   > Build Image                                                            ││");
    rows.push_back(
        "│└────────────────────────────────────────────────────────────────────────────┘│");
    rows.push_back(full_menu.back());
    return rows;
}

// Builds the expected screens that differ from a base screen in a few rows, replacing each listed
// row by its index.
std::vector<std::string> with_rows(
    std::vector<std::string> rows,
    const std::vector<std::pair<std::size_t, std::string>>& changed) {
    for (const auto& [index, row] : changed) {
        rows[index] = row;
    }
    return rows;
}

TEST(MainMenu, Screens) {
    using termui::KeyCode;
    using termui::KeyEvent;
    const struct {
        const char* what;
        std::vector<KeyEvent> keys;
        Rect area;
        std::vector<std::string> rows;
    } cases[] = {
        {"a standard terminal", {}, {0, 0, 80, 24}, full_menu},
        {"Down moves the marker",
         {KeyEvent::key(KeyCode::Down)},
         {0, 0, 80, 24},
         with_rows(full_menu, {{12, "││     Build Image" + std::string(60, ' ') + "││"},
                               {14, "││   > Validate" + std::string(63, ' ') + "││"}})},
        {"Up at the first entry stays", {KeyEvent::key(KeyCode::Up)}, {0, 0, 80, 24}, full_menu},
        {"a squeezed terminal", {}, {0, 0, 80, 15}, squeezed_menu()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainMenu menu;
        for (const auto& key : c.keys) {
            // Moving in the menu never leaves the view.
            EXPECT_EQ(menu.handle_key(key), ViewAction::Stay);
        }
        Buffer buffer(c.area);
        menu.render(c.area, buffer);
        EXPECT_EQ(screen_rows(buffer), c.rows);
    }
}

// The status takes the two rows under the subtitle, wrapped: the general install guidance runs
// on as one text.
TEST(MainMenu, TellsWhatBuildahThereIs) {
    using enum BuildahStatus::State;
    const struct {
        BuildahStatus status;
        std::string first_row;
        std::string second_row;
        Color colour;
    } cases[] = {
        {{Found, "buildah 1.33.7 at /usr/bin/buildah"},
         "│                      buildah 1.33.7 at /usr/bin/buildah                      │",
         "│" + std::string(78, ' ') + "│",
         Color::Green},
        {{Unusable, "Buildah version 1.20.0 is below minimum required version 1.28.0"},
         "│       Buildah version 1.20.0 is below minimum required version 1.28.0        │",
         "│" + std::string(78, ' ') + "│",
         Color::Yellow},
        {{Unusable,
          "Buildah not found. Install buildah using your distribution's package manager.\n"
          "Common commands:\n- Debian/Ubuntu: sudo apt install buildah\n"
          "- Fedora/RHEL: sudo dnf install buildah"},
         "│Buildah not found. Install buildah using your distribution's package manager. │",
         "│Common commands: - Debian/Ubuntu: sudo apt install buildah - Fedora/RHEL: sudo│",
         Color::Yellow},
    };
    // Rows 9 and 10 carry the status. Found is drawn green and Unusable yellow. Multi-line
    // guidance has its newlines turned into spaces and is wrapped to 78 columns, so the last words
    // are cut off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.text);
        const Buffer buffer = render_menu(0, Rect{0, 0, 80, 24}, c.status);
        std::vector<std::string> expected = full_menu;
        expected[9] = c.first_row;
        expected[10] = c.second_row;
        EXPECT_EQ(screen_rows(buffer), expected);
        EXPECT_EQ(at(buffer, 40, 9).fg, c.colour);
    }
    // With no answer yet, the status is gray.
    EXPECT_EQ(at(render_menu(0, Rect{0, 0, 80, 24}), 40, 9).fg, Color::DarkGray);
}

TEST(MainMenu, DescribesWhatDiscoveryFound) {
    using builder::buildah::InstallError;
    // An installation found becomes "buildah VERSION at PATH". A version that is too old becomes
    // the Unusable text naming both versions.
    EXPECT_EQ(describe_discovery(builder::buildah::BuildahInfo{"/usr/bin/buildah", "1.33.7"}),
              (BuildahStatus{BuildahStatus::State::Found, "buildah 1.33.7 at /usr/bin/buildah"}));
    EXPECT_EQ(describe_discovery(std::unexpected(InstallError::VersionTooOld{"1.20.0", "1.28.0"})),
              (BuildahStatus{BuildahStatus::State::Unusable,
                             "Buildah version 1.20.0 is below minimum required version 1.28.0"}));
}

// The check runs once; its answer reaches the menu whenever it comes, and every later return
// to the menu keeps it.
TEST(MainMenu, ShowsTheCheckAnswerOnceItComes) {
    // Until something is sent on the channel, taking background events leaves the menu on the
    // default status.
    App app("ctx", {});
    auto [sender, receiver] = platform::make_channel<BuildahStatus>();
    app.follow_buildah_check(std::move(receiver));
    app.take_background_events();
    EXPECT_EQ(std::get<MainMenu>(app.view()).buildah, BuildahStatus{});

    const BuildahStatus found{BuildahStatus::State::Found, "buildah 1.33.7 at /usr/bin/buildah"};
    sender.send(found);
    app.take_background_events();
    EXPECT_EQ(std::get<MainMenu>(app.view()).buildah, found);

    // Down, Down, Enter and Esc leave the menu and come back to it. The menu shown afterwards
    // still carries the status that was received.
    for (const auto code : {termui::KeyCode::Down, termui::KeyCode::Down, termui::KeyCode::Enter,
                            termui::KeyCode::Esc}) {
        app.handle_key(termui::KeyEvent::key(code));
    }
    EXPECT_EQ(std::get<MainMenu>(app.view()).buildah, found);
}

TEST(MainMenu, ColoursTheFrameBannerAndEntries) {
    // Selection 1 puts the marker on "Validate" at row 14, while "Build Image" at row 12 is drawn
    // as an unselected entry.
    const Buffer buffer = render_menu(1, Rect{0, 0, 80, 24});
    struct Probe {
        const char* what;
        std::uint16_t x, y;
        Color fg;
        Modifier modifier;
    };
    // Descriptions of unselected entries are dim, but the selected entry's description drops the
    // dim modifier while staying gray.
    const Probe probes[] = {
        {"outer border", 0, 5, Color::DarkGray, Modifier::None},
        {"outer title", 3, 0, Color::DarkGray, Modifier::None},
        {"banner", 25, 2, Color::Cyan, Modifier::Bold},
        {"subtitle", 28, 8, Color::DarkGray, Modifier::None},
        {"menu title", 3, 11, Color::DarkGray, Modifier::None},
        {"other entry", 7, 12, Color::White, Modifier::None},
        {"other description", 7, 13, Color::DarkGray, Modifier::Dim},
        {"selected marker", 5, 14, Color::Cyan, Modifier::Bold},
        {"selected entry", 7, 14, Color::Cyan, Modifier::Bold},
        {"selected description", 7, 15, Color::DarkGray, Modifier::None},
        {"footer", 26, 22, Color::DarkGray, Modifier::None},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(at(buffer, probe.x, probe.y).fg, probe.fg);
        EXPECT_EQ(at(buffer, probe.x, probe.y).modifier, probe.modifier);
    }
}

TEST(MainMenu, AnySizeDrawsWithoutFailing) {
    // Zero-sized and tiny areas, and one whose origin is not at 0,0, must all draw every menu
    // selection and the help overlay without failing.
    const Rect areas[] = {{0, 0, 0, 0},  {0, 0, 1, 1},  {0, 0, 4, 3},
                          {0, 0, 6, 40}, {0, 0, 30, 5}, {3, 2, 80, 24}};
    for (const Rect& area : areas) {
        SCOPED_TRACE(::testing::PrintToString(area));
        for (std::size_t selected = 0; selected < kMenuEntries.size(); ++selected) {
            render_menu(selected, area);
        }
        render_help(area);
    }
}

// There are eighteen lines, the count that the box-height rule in the next tests is measured
// against.
const std::vector<std::string> help_lines{
    "Keyboard Shortcuts",
    "------------------",
    "",
    "Navigation:",
    "  Up / k        Move up",
    "  Down / j      Move down",
    "  Enter         Select / confirm",
    "  Esc / q       Back / quit",
    "  Tab           Next field (forms)",
    "  ?             Toggle this help",
    "",
    "Build Wizard:",
    "  Enter         Confirm current step",
    "  Backspace     Edit text fields",
    "  Esc           Cancel / go back",
    "",
    "General:",
    "  Ctrl+C        Force quit",
};

TEST(HelpOverlay, CentredInTheMiddleSixtyPercent) {
    // 60 % of 100×40 is 60×24, centred at (20, 8). The top row is "┌ Help " (7 columns), 52 dashes
    // and "┐", 60 in all. The border and title are cyan, and the inside uses the default colour.
    const Buffer buffer = render_help(Rect{0, 0, 100, 40});
    const auto rows = screen_rows(buffer);
    EXPECT_EQ(help_box(buffer.area()), (Rect{20, 8, 60, 24}));
    EXPECT_EQ(rows[7], std::string(100, ' '));
    EXPECT_EQ(rows[8],
              std::string(20, ' ') + "┌ Help " + repeat("─", 52) + "┐" + std::string(20, ' '));
    EXPECT_EQ(rows[31], std::string(20, ' ') + "└" + repeat("─", 58) + "┘" + std::string(20, ' '));
    EXPECT_EQ(at(buffer, 20, 8).fg, Color::Cyan);
    EXPECT_EQ(at(buffer, 22, 8).fg, Color::Cyan);
    EXPECT_EQ(at(buffer, 21, 9).fg, Color::Reset);
}

// Where 60 % of the height leaves fewer than 18 rows inside, the box grows to hold the whole
// text, centred; a screen too short for it gives the box its whole height.
TEST(HelpOverlay, ShowsEveryLineWhereTheScreenHasTheRows) {
    // Traced for 100×30: 60 % gives 18 rows, or 16 inside, which is fewer than 18. The box grows
    // to 20 rows and is centred at y = (30 − 20) / 2 = 5. For 80×24 the box is 20 rows at y = 2
    // and 48 columns wide. For 80×20 the 20 rows take the whole height.
    const struct {
        Rect area;
        Rect box;
    } cases[] = {
        {{0, 0, 100, 40}, {20, 8, 60, 24}},
        {{0, 0, 100, 30}, {20, 5, 60, 20}},
        {{0, 0, 80, 24}, {16, 2, 48, 20}},
        {{0, 0, 80, 20}, {16, 0, 48, 20}},
    };
    for (const auto& [area, box] : cases) {
        SCOPED_TRACE(::testing::PrintToString(area));
        const Buffer buffer = render_help(area);
        ASSERT_EQ(help_box(area), box);
        const Rect inner{
            static_cast<std::uint16_t>(box.x + 1), static_cast<std::uint16_t>(box.y + 1),
            static_cast<std::uint16_t>(box.width - 2), static_cast<std::uint16_t>(box.height - 2)};
        // Each inner row shows the matching help line padded with spaces to the inner width. Rows
        // beyond the text are blank.
        for (std::uint16_t row = 0; row < inner.height; ++row) {
            const std::string line = row < help_lines.size() ? help_lines[row] : "";
            EXPECT_EQ(testing::screen_text(buffer, inner.x, inner.y + row, inner.width),
                      line + std::string(inner.width - line.size(), ' '))
                << "row " << row + 1;
        }
    }
}

TEST(HelpOverlay, SqueezedTerminalCutsTheText) {
    // Fifteen rows give the box 13 inner rows, so the text ends at its thirteenth line, "Enter
    // Confirm current step".
    const Buffer buffer = render_help(Rect{0, 0, 80, 15});
    const auto rows = screen_rows(buffer);
    EXPECT_EQ(rows[0],
              "                ┌ Help ────────────────────────────────────────┐                ");
    EXPECT_EQ(rows[13],
              "                │  Enter         Confirm current step          │                ");
    EXPECT_EQ(rows[14],
              "                └──────────────────────────────────────────────┘                ");
}

// Whatever was drawn before under the overlay is blanked in the default style.
TEST(HelpOverlay, ClearsWhatLiesBeneath) {
    Buffer buffer(Rect{0, 0, 80, 24});
    // Every cell is filled with a red-on-blue italic "x" first, so that any cell the overlay
    // leaves alone stands out.
    for (std::uint16_t y = 0; y < 24; ++y) {
        buffer.set_string(
            0, y, std::string(80, 'x'),
            termui::Style{.fg = Color::Red, .bg = Color::Blue, .add_modifier = Modifier::Italic});
    }
    render_help_overlay(buffer.area(), buffer);
    const termui::Cell blank{};
    // For 80×24 the box is x 16 to 63 and y 2 to 21. Cells inside it become default blank cells.
    // Cells above it (16, 1), left of it (15, 10) and right of it (64, 10) keep their "x".
    EXPECT_EQ(at(buffer, 40, 5).symbol, " ");
    EXPECT_EQ(at(buffer, 40, 5), blank);
    EXPECT_EQ(at(buffer, 17, 5).bg, Color::Reset);
    EXPECT_EQ(at(buffer, 17, 5).modifier, Modifier::None);
    EXPECT_EQ(at(buffer, 16, 1).symbol, "x");
    EXPECT_EQ(at(buffer, 15, 10).symbol, "x");
    EXPECT_EQ(at(buffer, 64, 10).symbol, "x");
}

}  // namespace
}  // namespace kelvo::cli
