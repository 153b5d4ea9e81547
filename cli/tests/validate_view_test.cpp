/*
 * Tests the validate view. ValidateState holds a FilePicker and an optional result. While there is
 * no result, handle_key passes keys to the picker and validates a chosen file at once; while a
 * result is shown, only Esc and q do anything, and they clear it. render draws either the picker
 * or the result screen into a termui Buffer. Screens are compared whole, row by row, at 80×24, and
 * colours and modifiers are checked on single cells.
 */
#include "views/validate_view.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "kelvo/platform/utf8.hpp"
#include "named_keys.hpp"
#include "screen_rows.hpp"
#include "temp_tree.hpp"
#include "validation_result_print.hpp"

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
using testing::repeat;
using testing::screen_row;
using testing::screen_rows;
using testing::screen_text;
using testing::TempTree;
using Result = ValidationResult;

// q as a character key. It does nothing without a result, but it closes a result.
const KeyEvent kQ = KeyEvent::character(U'q');

// "│" + `text` padded to `width` columns + "│".
std::string boxed(std::string text, std::size_t width = 78) {
    // resize pads with spaces or cuts, counting bytes. The default of 78 is the inner width of the
    // 80-column outer box.
    text.resize(width, ' ');
    return "│" + text + "│";
}

// The context is where the user's build files are, wherever the program was started from.
TEST(ValidateView, OpensInTheContextWithoutResult) {
    TempTree tree;
    // The App is given the temporary root as its context, whatever the current directory is.
    App app(tree.root(), {});
    // Down then Enter chooses the second menu entry. std::get throws, and the test fails, unless
    // that entry opened a ValidateState.
    app.handle_key(kDown);
    app.handle_key(kEnter);
    const auto& state = std::get<ValidateState>(app.view());
    EXPECT_EQ(state.picker.current_dir(), tree.root());
    EXPECT_FALSE(state.result);
}

// "..", "sub/", "broken" (a Dockerfile that does not parse), "Dockerfile".
class ValidateKeys : public ::testing::Test {
  protected:
    // This is static because it runs in state_'s member initializer. tree_ is declared first, so
    // it exists before populate uses it. Swapping the two declarations would use tree_ before
    // construction.
    static fs::path populate(const TempTree& tree) {
        tree.dir("sub");
        tree.file("Dockerfile", "FROM alpine\n");
        tree.file("broken", "FROM a\nEXPOSE 70000\n");
        return tree.root();
    }
    // This reads the picker's current directory, which changes as directories are entered.
    const fs::path& root() const { return state_.picker.current_dir(); }

    TempTree tree_;
    ValidateState state_{.picker = FilePicker(populate(tree_)), .result = std::nullopt};
};

TEST_F(ValidateKeys, WithoutResultNavigationGoesToThePickerAndEscLeaves) {
    // Without a result, q and Tab neither leave the view nor create a result.
    for (const auto& key : {kQ, KeyEvent::key(KeyCode::Tab)}) {
        EXPECT_EQ(state_.handle_key(key), ViewAction::Stay);
    }
    EXPECT_EQ(state_.handle_key(kDown), ViewAction::Stay);
    // Index 0 is "..", so one Down selects "sub/".
    EXPECT_EQ(state_.picker.selected(), 1u);
    EXPECT_FALSE(state_.result);
    // Esc leaves the view only while no result is shown.
    EXPECT_EQ(state_.handle_key(kEsc), ViewAction::BackToMenu);
}

TEST_F(ValidateKeys, ChoosingAFileValidatesItAtOnce) {
    const fs::path start = root();
    // ".." and directories are entered, never validated.
    state_.handle_key(kDown);
    // Enter on a directory moves the picker into it instead of validating.
    state_.handle_key(kEnter);
    EXPECT_EQ(root(), start / "sub");
    EXPECT_FALSE(state_.result);
    // Inside the empty "sub", the selection is on "..", so Enter goes back up.
    state_.handle_key(kEnter);
    EXPECT_EQ(root(), start);
    EXPECT_FALSE(state_.result);

    // After returning, the selection starts at 0 again, so two Downs reach "broken" at index 2.
    state_.handle_key(kDown);
    state_.handle_key(kDown);  // "broken"
    // Choosing a file validates it on the spot and stays in the view, now showing the result.
    EXPECT_EQ(state_.handle_key(kEnter), ViewAction::Stay);
    ASSERT_TRUE(state_.result);
    // "broken" has EXPOSE 70000, so its result is Invalid.
    EXPECT_TRUE(std::holds_alternative<Result::Invalid>(state_.result->kind));
}

TEST_F(ValidateKeys, AResultTakesOnlyEscAndQWhichReturnToThePickerAsItWas) {
    state_.handle_key(kDown);
    state_.handle_key(kDown);
    state_.handle_key(kDown);  // "Dockerfile"
    state_.handle_key(kEnter);
    ASSERT_TRUE(state_.result);
    const Result shown = *state_.result;
    // Navigation and editing keys are all swallowed: the result and the selection (index 3) stay
    // as they were.
    for (const auto& key : {kDown, kEnter, KeyEvent::key(KeyCode::Backspace),
                            KeyEvent::character(U'k'), KeyEvent::key(KeyCode::Tab)}) {
        EXPECT_EQ(state_.handle_key(key), ViewAction::Stay);
        EXPECT_EQ(state_.result, shown);
        EXPECT_EQ(state_.picker.selected(), 3u);
    }
    // q and Esc return to the picker rather than to the menu. The selection is kept, so Enter
    // validates the same file again.
    for (const auto& key : {kQ, kEsc}) {
        EXPECT_EQ(state_.handle_key(key), ViewAction::Stay);
        EXPECT_FALSE(state_.result);
        EXPECT_EQ(state_.picker.selected(), 3u);
        state_.handle_key(kEnter);
        ASSERT_TRUE(state_.result);
    }
}

TEST(ValidateRender, PickerWithTheSelectionPastTheWindow) {
    TempTree tree;
    // Thirty files, file00.txt to file29.txt. Because ".." comes first, file i is entry i + 1.
    for (int i = 0; i < 30; ++i) {
        tree.file(fmt::format("file{:02}.txt", i));
    }
    ValidateState state{.picker = FilePicker(tree.root()), .result = std::nullopt};
    Buffer buffer(Rect{0, 0, 80, 24});
    state.render(buffer.area(), buffer);
    // The picker renders after every Down, so its scroll offset follows the selection one step at
    // a time. Twenty Downs select entry 20, file19.txt.
    for (int i = 0; i < 20; ++i) {
        state.handle_key(kDown);
        state.render(buffer.area(), buffer);
    }
    // A fresh buffer ensures that the rows compared come from the last render alone.
    buffer = Buffer(Rect{0, 0, 80, 24});
    state.render(buffer.area(), buffer);

    std::vector<std::string> expected{
        "┌ Validate " + repeat("─", 68) + "┐",
        boxed("Select a Dockerfile, KImagefile, or Containerfile to validate."),
        boxed(""),
        "│┌ Select File to Validate " + repeat("─", 51) + "┐│",
        "││" + platform::path_to_display(tree.root()) +
            std::string(76 - tree.root().string().size(), ' ') + "││",
    };
    // Sixteen list rows, the selection (file19.txt, entry 20) on the last.
    for (int i = 4; i < 20; ++i) {
        // The list leaves 16 rows: 24 rows minus outer border, instruction, blank line, picker
        // top, path row, picker bottom, hint and outer bottom. Each row is 4 spaces, the
        // 10-character name and 62 spaces, 76 columns in all.
        expected.push_back("││" + fmt::format("    file{:02}.txt", i) + std::string(62, ' ') +
                           "││");
    }
    expected.push_back("│└" + repeat("─", 76) + "┘│");
    // The 33-character hint is centred in 78 columns: (78 - 33) / 2 = 22 spaces on the left.
    expected.push_back(boxed(std::string(22, ' ') + "Enter: select | Esc: back to menu"));
    expected.push_back("└" + repeat("─", 78) + "┘");
    EXPECT_EQ(screen_rows(buffer), expected);

    EXPECT_EQ(buffer.cell({0, 0})->fg, Color::Blue);
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::White);
    // Cell {x, y}: row 20 holds the selection, with a blue background, while the row above has
    // none.
    EXPECT_EQ(buffer.cell({6, 20})->bg, Color::Blue);
    EXPECT_EQ(buffer.cell({6, 19})->bg, Color::Reset);
    // Column 23 on row 22 is the "E" of the hint: 1 border plus 22 spaces.
    EXPECT_EQ(buffer.cell({23, 22})->fg, Color::DarkGray);
}

// The whole 80×24 screen of a result: the outer box, the result's box titled `title`, and
// `body` in it, one row each.
std::vector<std::string> result_screen(const std::string& title,
                                       const std::vector<std::string>& body) {
    // The titles are ASCII, so their byte count equals their width in columns.
    std::vector<std::string> rows{"┌ Validate " + repeat("─", 68) + "┐",
                                  "│┌" + title + repeat("─", 76 - title.size()) + "┐│"};
    // 20 body rows: 24 minus the two top and two bottom border rows.
    for (std::size_t row = 0; row < 20; ++row) {
        std::string text = row < body.size() ? body[row] : "";
        // "✓" takes three bytes and one column.
        const std::size_t wide = text.find("✓") == std::string::npos ? 0 : 2;
        text.resize(76 + wide, ' ');
        rows.push_back("││" + text + "││");
    }
    rows.push_back("│└" + repeat("─", 76) + "┘│");
    rows.push_back("└" + repeat("─", 78) + "┘");
    return rows;
}

Buffer render_result(const Result& result) {
    // The picker is never drawn here, because a set result selects the result screen.
    ValidateState state{.picker = FilePicker("/"), .result = result};
    Buffer buffer(Rect{0, 0, 80, 24});
    state.render(buffer.area(), buffer);
    return buffer;
}

TEST(ValidateRender, ResultScreens) {
    // A stage named "(unnamed)" is shown as "Stage N" with no name. "instructions" is not made
    // singular. 100 characters wrap into 76 + 24.
    const struct {
        const char* what;
        Result result;
        std::string title;
        std::vector<std::string> body;
    } cases[] = {
        {"a valid Dockerfile",
         Result::ValidDockerfile{
             "/work/Dockerfile",
             {{0, "builder", "alpine:3.19", 2}, {1, "(unnamed)", "scratch", 1}}},
         " Valid Dockerfile ",
         {"File: /work/Dockerfile", "", "2 stage(s)", "", "  ✓ Stage 0: builder",
          "    FROM alpine:3.19  (2 instructions)", "  ✓ Stage 1",
          "    FROM scratch  (1 instructions)", "", "Press Esc to go back."}},
        {"a valid KImagefile, each summary line on its own row",
         Result::ValidKImagefile{"KImagefile",
                                 "Mode: multi-stage (2 stages)\n  a (FROM x, 1 steps)\n"
                                 "  b (FROM scratch, 0 steps)"},
         " Valid KImagefile ",
         {"File: KImagefile", "", "Mode: multi-stage (2 stages)", "  a (FROM x, 1 steps)",
          "  b (FROM scratch, 0 steps)", "", "Press Esc to go back."}},
        {"an invalid file",
         Result::Invalid{"x/broken", "first line\nsecond line"},
         " Validation Failed ",
         {"File: x/broken", "", "Error:", "first line", "second line", "",
          "Press Esc to go back."}},
        {"a long message wraps instead of being cut",
         Result::Invalid{"f", std::string(100, 'x')},
         " Validation Failed ",
         {"File: f", "", "Error:", std::string(76, 'x'), std::string(24, 'x'), "",
          "Press Esc to go back."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE names the case in any failure inside it.
        EXPECT_EQ(screen_rows(render_result(c.result)), result_screen(c.title, c.body));
    }
}

TEST(ValidateRender, ValidDockerfileColours) {
    const Buffer buffer = render_result(Result::ValidDockerfile{
        "/work/Dockerfile", {{0, "builder", "alpine:3.19", 2}, {1, "(unnamed)", "scratch", 1}}});
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::Green);
    const auto style_at = [&](std::uint16_t x, std::uint16_t y) {
        const auto& cell = *buffer.cell({x, y});
        return std::pair(cell.fg, cell.modifier);
    };
    // Coordinates follow the layout: row 2 is "File: " at x 2 and the path at x 8, row 4 the stage
    // count, rows 6 and 7 stage 0, and row 11 is body row 9.
    EXPECT_EQ(style_at(2, 2), std::pair(Color::DarkGray, Modifier::None));   // "File: "
    EXPECT_EQ(style_at(8, 2), std::pair(Color::White, Modifier::Bold));      // the path
    EXPECT_EQ(style_at(2, 4), std::pair(Color::Cyan, Modifier::Bold));       // "2 stage(s)"
    EXPECT_EQ(style_at(4, 6), std::pair(Color::Green, Modifier::None));      // "✓"
    EXPECT_EQ(style_at(6, 6), std::pair(Color::White, Modifier::Bold));      // "Stage 0…"
    EXPECT_EQ(style_at(6, 7), std::pair(Color::DarkGray, Modifier::None));   // "FROM"
    // "alpine:3.19" takes columns 11 to 21, and two spaces later "(" is at 24.
    EXPECT_EQ(style_at(11, 7), std::pair(Color::Cyan, Modifier::None));      // the base
    EXPECT_EQ(style_at(24, 7), std::pair(Color::DarkGray, Modifier::None));  // "(2 …"
    EXPECT_EQ(style_at(2, 11), std::pair(Color::DarkGray, Modifier::None));  // "Press Esc…"
}

TEST(ValidateRender, ValidKImagefileColours) {
    const Buffer buffer =
        render_result(Result::ValidKImagefile{"KImagefile", "Mode: WASM\n  second"});
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::Green);
    EXPECT_EQ(buffer.cell({8, 2})->modifier, Modifier::Bold);
    // Row 5 is the summary's second line, "  second", so x 4 is its first letter.
    EXPECT_EQ(buffer.cell({4, 5})->fg, Color::Cyan);
}

TEST(ValidateRender, InvalidShowsTheErrorInRed) {
    const Buffer buffer = render_result(Result::Invalid{"x/broken", "first line\nsecond line"});
    EXPECT_EQ(buffer.cell({1, 1})->fg, Color::Red);
    EXPECT_EQ(buffer.cell({8, 2})->fg, Color::White);
    // Unlike a valid result, the path of an invalid one is not bold.
    EXPECT_EQ(buffer.cell({8, 2})->modifier, Modifier::None);
    EXPECT_EQ(buffer.cell({2, 4})->fg, Color::Red);
    EXPECT_EQ(buffer.cell({2, 4})->modifier, Modifier::Bold);
    // The "Error:" heading is bold red, and the message lines are plain red.
    EXPECT_EQ(buffer.cell({2, 6})->fg, Color::Red);
    EXPECT_EQ(buffer.cell({2, 6})->modifier, Modifier::None);
}

TEST(ValidateRender, TinyAreasAreDrawnWithoutFault) {
    const ValidateState states[] = {
        {.picker = FilePicker("/"), .result = std::nullopt},
        {.picker = FilePicker("/"), .result = Result::Invalid{"f", "m"}},
    };
    for (const auto& state : states) {
        for (const Rect area :
             {Rect{0, 0, 0, 0}, Rect{0, 0, 1, 1}, Rect{0, 0, 12, 4}, Rect{0, 0, 200, 3}}) {
            Buffer buffer(area);
            state.render(area, buffer);
        }
    }
    Buffer buffer(Rect{0, 0, 30, 5});
    states[0].render(buffer.area(), buffer);
    // Even in 30×5 the title stays: the 11 columns of "┌ Validate ", 18 dashes and the corner make
    // 30.
    EXPECT_EQ(screen_row(buffer, 0), "┌ Validate " + repeat("─", 18) + "┐");
}

}  // namespace
}  // namespace kelvo::cli
