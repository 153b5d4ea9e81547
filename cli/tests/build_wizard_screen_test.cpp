// The wizard drawn into a buffer: the frame, the step indicator and each step's content.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "build_wizard_fixture.hpp"
#include "screen_rows.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
using termui::Buffer;
using termui::Color;
using termui::Modifier;
using termui::Rect;

// Foreground and modifiers of one cell.
using Look = std::pair<Color, Modifier>;
const Look kDarkGray{Color::DarkGray, Modifier::None};
const Look kWhite{Color::White, Modifier::None};
const Look kCyan{Color::Cyan, Modifier::None};
const Look kCyanBold{Color::Cyan, Modifier::Bold};
const Look kGreen{Color::Green, Modifier::None};
const Look kGreenBold{Color::Green, Modifier::Bold};
const Look kRed{Color::Red, Modifier::None};

// A screen of the steps before the build: the keys pressed from a fresh wizard, the screen's
// size and every row of it.
struct StepScreenCase {
    std::string what;
    std::vector<termui::KeyEvent> keys;
    std::uint16_t width;
    std::uint16_t height;
    std::vector<std::string> expected;
};

std::vector<termui::KeyEvent> concat(std::initializer_list<std::vector<termui::KeyEvent>> parts) {
    std::vector<termui::KeyEvent> keys;
    for (const auto& part : parts) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    return keys;
}

class BuildWizardScreen : public WizardTest {
  protected:
    // Replaces the buffer with a fresh one of exactly this size before rendering, so nothing drawn
    // by an earlier call survives; the wizard is given the whole buffer as its area.
    void draw(std::uint16_t width = 80, std::uint16_t height = 24) {
        buffer_ = Buffer(Rect{0, 0, width, height});
        wizard_.render(buffer_.area(), buffer_);
    }

    // Dereferences the cell pointer without a check, so `x` and `y` must lie inside the buffer
    // last drawn.
    Look look(std::uint16_t x, std::uint16_t y) const {
        const auto& cell = *buffer_.cell({x, y});
        return {cell.fg, cell.modifier};
    }

    // The text of rows `first` to `last` from column `x`, blanks at the end cut and empty
    // rows at the end dropped.
    std::vector<std::string> text(std::uint16_t x, std::uint16_t first, std::uint16_t last) const {
        std::vector<std::string> rows;
        for (std::uint16_t y = first; y <= last; ++y) {
            // Reads up to `width - x - 2` columns, which stops before the two right-hand border
            // columns of a box nested in the wizard's frame; at 80 columns from x = 2 that is 76
            // columns.
            std::string row = termui::text_at(buffer_, x, y, buffer_.area().width - x - 2);
            // On an all-blank row `find_last_not_of` returns npos, and npos + 1 wraps to 0, so the
            // whole row is erased and becomes empty.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        // Only empty rows at the end are dropped; blank rows between content rows stay, so
        // expectations keep their spacing rows.
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        return rows;
    }

    std::string root() const { return tree_.root().string(); }

    // Each case from a fresh wizard.
    void check_screens(const std::vector<StepScreenCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case resets the started builds and builds a new wizard over the same tree, so
            // keys pressed in an earlier case leave no state behind.
            started_ = {};
            wizard_ = BuildWizard(tree_.root(), started_.starter());
            press_all(c.keys);
            draw(c.width, c.height);
            // The whole buffer is compared row by row, so every cell of the screen, borders and
            // padding included, is checked.
            EXPECT_EQ(termui::rows_text(buffer_), c.expected);
        }
    }

    Buffer buffer_;
};

// Every character here takes one column.
std::size_t columns(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx), i.e. code
    // points; "│" is three bytes but counts 1. This equals the column count only under the rule
    // above.
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "│" + `text` padded to `width` columns + "│".
std::string boxed(std::string text, std::size_t width = 78) {
    const std::size_t used = columns(text);
    // The default 78 is the inner width of an 80-column frame; `boxed("ab")` gives "│ab" followed
    // by 76 spaces and "│".
    return "│" + text + std::string(width - used, ' ') + "│";
}

// The step indicator row of each step.
std::string indicator(BuildStep step) {
    // Indexed by the step's underlying value, so the rows must follow the enum's order, Source
    // first and Done last.
    constexpr std::string_view kRows[] = {
        "  ▶ Source -> ○ Configure -> ○ Review -> ○ Build -> ○ Done",
        "  ✓ Source -> ▶ Configure -> ○ Review -> ○ Build -> ○ Done",
        "  ✓ Source -> ✓ Configure -> ▶ Review -> ○ Build -> ○ Done",
        "  ✓ Source -> ✓ Configure -> ✓ Review -> ▶ Build -> ○ Done",
        "  ✓ Source -> ✓ Configure -> ✓ Review -> ✓ Build -> ▶ Done",
    };
    return std::string(kRows[static_cast<std::size_t>(step)]);
}

// Part of a step's content: a box with a title, its inner rows and its height, or (unframed)
// plain rows.
struct Box {
    // Drawn inside the top border, followed by a fill of "─" up to the box width.
    std::string title;
    // Rows past the end of this list are drawn blank, so a box may list fewer rows than it holds.
    std::vector<std::string> rows;
    // For a framed box this includes its top and bottom borders, so height 19 holds 17 content
    // rows; for an unframed box it is the number of plain rows.
    std::size_t height;
    bool framed = true;
};

// The wizard's frame around `content` at `width` × `height`: the step indicator, a blank row,
// the content and the hint.
std::vector<std::string> wizard_screen(std::size_t width, std::size_t height, BuildStep step,
                                       const std::vector<Box>& content, const std::string& hint) {
    // Builds a border row: the corners, the title, then "─" filling what the title leaves of
    // `inner` columns.
    const auto line = [](std::string_view left, std::string title, std::size_t inner,
                         std::string_view right) {
        return std::string(left) + title + repeat("─", inner - columns(title)) + std::string(right);
    };
    // Builds a content row padded with spaces to `inner` columns between two "│".
    const auto row = [](std::string text, std::size_t inner) {
        return "│" + text + std::string(inner - columns(text), ' ') + "│";
    };
    const std::size_t inner = width - 2;
    std::vector<std::string> rows{line("┌", " Build Image ", inner, "┐")};
    rows.push_back(row(indicator(step), inner));
    rows.push_back(row("", inner));
    for (const auto& box : content) {
        if (!box.framed) {
            for (std::size_t i = 0; i < box.height; ++i) {
                rows.push_back(row(i < box.rows.size() ? box.rows[i] : "", inner));
            }
            continue;
        }
        // A framed box is nested inside the outer frame, so its own width is two columns narrower
        // and each of its rows is wrapped in the outer "│" pair as well.
        rows.push_back("│" + line("┌", box.title, inner - 2, "┐") + "│");
        // `i + 2 < height` keeps two rows for the box's borders.
        for (std::size_t i = 0; i + 2 < box.height; ++i) {
            rows.push_back("│" + row(i < box.rows.size() ? box.rows[i] : "", inner - 2) + "│");
        }
        rows.push_back("│" + line("└", "", inner - 2, "┘") + "│");
    }
    // Integer division puts any odd column on the right; for kConfigureHint (44 columns) in 78
    // this gives 17 spaces on each side.
    const std::size_t left = (inner - columns(hint)) / 2;
    rows.push_back(row(std::string(left, ' ') + hint, inner));
    rows.push_back(line("└", "", inner, "┘"));
    // Guards the expected layout itself: header, indicator and blank row, the boxes' heights, hint
    // and bottom border must add up to the screen height, e.g. 1 + 1 + 1 + 19 + 1 + 1 = 24.
    EXPECT_EQ(rows.size(), height) << "the test's own screen";
    return rows;
}

const std::string kDoneHint = "o: output | s: save | r: rebuild | Enter: new | q: menu";

// The hint row at 80 columns: centred in 78, the odd column left over on the right.
std::string hint_row(const std::string& hint) {
    // For kDoneHint (55 columns) this is (78 − 55) / 2 = 11 spaces on the left and 12 on the
    // right.
    return boxed(std::string((78 - columns(hint)) / 2, ' ') + hint);
}

// Each step is checked by assigning `step` directly, and both the indicator text and the colour of
// every marker and label are compared.
TEST_F(BuildWizardScreen, StepIndicatorMarksDoneCurrentAndLaterSteps) {
    // Marker columns of Source, Configure, Review, Build and Done.
    const std::uint16_t markers[] = {3, 15, 30, 42, 53};
    const struct {
        BuildStep step;
        const char* row;
    } cases[] = {
        {BuildStep::Source, "  ▶ Source -> ○ Configure -> ○ Review -> ○ Build -> ○ Done"},
        {BuildStep::Configure, "  ✓ Source -> ▶ Configure -> ○ Review -> ○ Build -> ○ Done"},
        {BuildStep::Review, "  ✓ Source -> ✓ Configure -> ▶ Review -> ○ Build -> ○ Done"},
        {BuildStep::Build, "  ✓ Source -> ✓ Configure -> ✓ Review -> ▶ Build -> ○ Done"},
        {BuildStep::Done, "  ✓ Source -> ✓ Configure -> ✓ Review -> ✓ Build -> ▶ Done"},
    };
    // Gives the wizard a progress view and an error, so the later steps have state to draw without
    // running a build.
    wizard_.progress.emplace();
    wizard_.error = "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        wizard_.step = c.step;
        draw();
        EXPECT_EQ(screen_row(buffer_, 1), boxed(c.row));
        for (std::size_t i = 0; i < 5; ++i) {
            const auto step = static_cast<BuildStep>(i);
            // The comparison uses the enum's order: steps before the current one are green, the
            // current one cyan and bold, later ones dark gray.
            const Look expected = step < c.step ? kGreen : step == c.step ? kCyanBold : kDarkGray;
            EXPECT_EQ(look(markers[i], 1), expected) << "marker " << i;
            // Each label begins two columns after its marker, past the marker and one space.
            EXPECT_EQ(look(markers[i] + 2, 1), expected) << "label " << i;
        }
        // Each value is the column of the space before an arrow, so `arrow + 1` is the arrow's
        // first dash.
        for (const std::uint16_t arrow : {11, 26, 38, 49}) {
            EXPECT_EQ(look(arrow + 1, 1), kDarkGray);
        }
    }
}

TEST_F(BuildWizardScreen, StepIndicatorDrawsOnlyWhatEndsInsideTheRow) {
    // At 30 columns the inner width is 28; the row up to "Configure" takes 25 columns, and the
    // next " -> " would need 29.
    draw(30, 24);
    // " -> " after Configure would end one column past the row.
    EXPECT_EQ(screen_row(buffer_, 1), boxed("  ▶ Source -> ○ Configure", 28));
}

const std::string kSourceHint =
    "Enter: select | d: this directory | Backspace: parent dir | Esc: cancel";
const std::string kConfigureHint = "Tab: next field | Enter: confirm | Esc: back";
const std::string kReviewHint = "Enter: start build | p: push | c: cache | Esc: back";
const std::string kSourceText =
    "Choose a build file with Enter, or press d to build the directory shown.";

TEST_F(BuildWizardScreen, SourceConfigureAndReviewWholeScreens) {
    const std::string dockerfile = root() + "/Dockerfile";
    // The listing box's expected rows: the directory shown, then its entries as the wizard lists
    // them.
    const std::vector<std::string> listing{root(), "[d] ..", "[d] sub/", "    Dockerfile"};
    // A single box of height 19 fills an 80×24 screen, with the header, hint and borders taking
    // the other five rows.
    const auto configure = [&](std::vector<std::string> rows) {
        return wizard_screen(80, 24, BuildStep::Configure, {{" Configure Build ", rows, 19}},
                             kConfigureHint);
    };
    const auto review = [&](std::vector<std::string> rows) {
        return wizard_screen(80, 24, BuildStep::Review,
                             {{" Review Build Configuration ", rows, 19}}, kReviewHint);
    };
    // Enter takes the highlighted Dockerfile and Tab moves to the Tags row. After each tag, Tab
    // and BackTab leave the row and come back to it, so the next tag is typed on the same row.
    std::vector<termui::KeyEvent> everything{kEnter, kTab};
    for (const char* tag : {"web:1.0", "api"}) {
        const auto keys = text_keys(tag);
        everything.insert(everything.end(), keys.begin(), keys.end());
        everything.insert(everything.end(), {kTab, kBackTab});
    }
    // From here Tab moves on to Build Args, Target Stage and Format in turn, and the final Enter
    // confirms and moves to Review.
    everything.push_back(kTab);
    for (const char* arg : {"B=2", "A=1"}) {
        const auto keys = text_keys(arg);
        everything.insert(everything.end(), keys.begin(), keys.end());
        everything.insert(everything.end(), {kTab, kBackTab});
    }
    everything.push_back(kTab);
    for (const auto& key : text_keys("0")) {
        everything.push_back(key);
    }
    everything.push_back(kTab);
    for (const auto& key : text_keys("docker")) {
        everything.push_back(key);
    }
    everything.push_back(kEnter);
    // Tags gets "Web", the double Tab skips Build Args to reach Target Stage ("final"), then
    // Format gets "tar" and the last Tab leaves the cursor on Context.
    std::vector<termui::KeyEvent> wrong{kEnter, kTab};
    for (const auto& key : text_keys("Web")) {
        wrong.push_back(key);
    }
    wrong.insert(wrong.end(), {kTab, kTab});
    for (const auto& key : text_keys("final")) {
        wrong.push_back(key);
    }
    wrong.push_back(kTab);
    for (const auto& key : text_keys("tar")) {
        wrong.push_back(key);
    }
    wrong.push_back(kTab);
    std::vector<termui::KeyEvent> wrong_review = wrong;
    // Enter moves to Review, p turns push on, and the second Enter tries to start a build, which
    // the wrong values should refuse.
    wrong_review.insert(wrong_review.end(), {kEnter, ch(U'p'), kEnter});

    check_screens({
        {"Source starts on the context's Dockerfile",
         {},
         80,
         24,
         wizard_screen(80, 24, BuildStep::Source,
                       {{"", {kSourceText, "Build files are highlighted in yellow."}, 2, false},
                        {" Select Build File ", listing, 17}},
                       kSourceHint)},
        {"Configure with the Tags row being typed on",
         concat({{kEnter, kTab, kTab}, text_keys("B=2"), {kBackTab}, text_keys("web")}), 80, 24,
         configure({" Source:  " + dockerfile, "", " Tags:  web_", "", " Build Args:  B=2", "",
                    " Target Stage:  (default)", "", " Format:  oci", "", " Context:  " + root()})},
        {"Configure before anything is typed on the selected row",
         {kEnter, kTab},
         80,
         24,
         configure({" Source:  " + dockerfile, "", " Tags:  (none - Enter to add)_", "",
                    " Build Args:  (none)", "", " Target Stage:  (default)", "", " Format:  oci",
                    "", " Context:  " + root()})},
        {"Configure rows need the row after them inside the box",
         {kEnter},
         80,
         12,
         wizard_screen(80, 12, BuildStep::Configure,
                       {{" Configure Build ",
                         {" Source:  " + dockerfile + "_", "", " Tags:  (none - Enter to add)"},
                         7}},
                       kConfigureHint)},
        {"Configure shows each wrong value under its row", wrong, 80, 24,
         configure({" Source:  " + dockerfile, "", " Tags:  Web",
                    "   'Web': the repository name must be lower-case", " Build Args:  (none)", "",
                    " Target Stage:  final", "   No stage 'final' in the build file (stages: 0)",
                    " Format:  tar", "   'tar' is not a format: oci or docker",
                    " Context:  " + root() + "_"})},
        {"Review with everything set", everything, 80, 24,
         review({"Source:  " + dockerfile, "Tags:    web:1.0, api", "Context: " + root(),
                 "Format:  docker", "Target:  0", "Push:    off (p to change)",
                 "Cache:   on (c to change)", "", "Build Arguments:", "  A=1", "  B=2", "",
                 "Press Enter to start building"})},
        {"Review with the defaults and push turned on, which needs a tag",
         {kEnter, kEnter, ch(U'p')},
         80,
         24,
         review({"Source:  " + dockerfile, "Tags:    (none)", "Context: " + root(), "Format:  oci",
                 "Push:    on (p to change)", "Cache:   on (c to change)", "",
                 "Cannot build yet (Esc to change):",
                 "  Push: a push needs a tag naming the registry and repository"})},
        {"Review refuses to start while values are wrong, and says why", wrong_review, 80, 24,
         review({"Source:  " + dockerfile, "Tags:    Web", "Context: " + root(), "Format:  tar",
                 "Target:  final", "Push:    on (p to change)", "Cache:   on (c to change)", "",
                 "Cannot build yet (Esc to change):",
                 "  Tags: 'Web': the repository name must be lower-case",
                 "  Target Stage: No stage 'final' in the build file (stages: 0)",
                 "  Format: 'tar' is not a format: oci or docker"})},
    });
    // No case started a build, not even the Enter pressed on a Review that still has problems.
    EXPECT_TRUE(started_.settings.empty());
}

// Coordinates are absolute: column 0 is the outer frame, column 1 a box border, and row 3 the top
// of the first box below the indicator and the blank row.
TEST_F(BuildWizardScreen, SourceConfigureAndReviewLooks) {
    draw();
    EXPECT_EQ(look(0, 0).first, Color::Blue);
    EXPECT_EQ(look(1, 3), kWhite);
    EXPECT_EQ(look(1, 4), kWhite);
    // Row 22 is the hint row of a 24-row screen.
    EXPECT_EQ(look(20, 22), kDarkGray);

    // Chooses the Dockerfile, moves to Tags and types a value that is not valid there, so both the
    // selected-row looks and the error row can be checked.
    choose_dockerfile();
    press_all({kTab});
    type("Web");
    draw();
    EXPECT_EQ(look(1, 3).first, Color::DarkGray);
    // Row 6 is Tags (Source on row 4, a blank row 5); "Tags:" starts at column 3 and its value at
    // column 10.
    EXPECT_EQ(look(3, 6), kCyanBold);                             // selected label
    EXPECT_EQ(look(10, 6), kWhite);                               // its value
    EXPECT_EQ(look(3, 4), kDarkGray);                             // other labels
    EXPECT_EQ(look(12, 4), (Look{Color::White, Modifier::Dim}));  // other values
    // Leaving Tags for Build Args is what puts the problem for "Web" on the row under Tags.
    press(kTab);
    draw();
    EXPECT_EQ(look(5, 7), kRed);  // the problem under the row

    // Sets the values directly rather than typing them, then confirms to reach Review.
    wizard_.tags = {"web:1.0"};
    wizard_.build_args = {{"A", "1"}};
    press(kEnter);
    draw();
    EXPECT_EQ(look(1, 3).first, Color::Yellow);
    EXPECT_EQ(look(2, 4), kDarkGray);
    EXPECT_EQ(look(11, 4), kWhite);
    // Row 5 is the Tags value, cyan when there is a tag; the check after the tags are cleared
    // expects dark gray for "(none)".
    EXPECT_EQ(look(11, 5), kCyan);
    // Row 12 is "  A=1" under "Build Arguments:": the name yellow, the "=" dark gray, the value
    // white.
    EXPECT_EQ(look(4, 12), (Look{Color::Yellow, Modifier::None}));
    EXPECT_EQ(look(5, 12), kDarkGray);
    EXPECT_EQ(look(6, 12), kWhite);
    // Row 14 is "Press Enter to start building".
    EXPECT_EQ(look(2, 14), kGreenBold);
    // The Configure row lists the arguments in the same order.
    EXPECT_EQ(configure_row_value(wizard_, ConfigureRow::BuildArgs), "A=1");
    wizard_.tags.clear();
    draw();
    EXPECT_EQ(look(11, 5), kDarkGray);
}

TEST_F(BuildWizardScreen, BuildStepShowsTheProgressViewWithOutputMadeHarmless) {
    start_build();
    // The output line holds the terminal escape bytes ESC and BEL around a title sequence,
    // followed by plain text.
    send(builder::Output{.line = "\x1b]0;title\x07plain"});
    wizard_.intake_events();
    draw();
    EXPECT_EQ(screen_text(buffer_, 0, 3, 19), "│┌ Build Progress ─");
    // Before any planning event arrives the progress box only says it is initializing.
    EXPECT_EQ(screen_text(buffer_, 2, 4, 15), "Initializing...");
    EXPECT_EQ(screen_row(buffer_, 22), hint_row("↑/↓ PgUp/PgDn g/G: scroll | q/Esc: cancel"));
    // No cell may keep an ESC or BEL byte, whatever the wizard does with the rest of the line.
    for (const auto& cell : buffer_.content()) {
        EXPECT_EQ(cell.symbol.find_first_of("\x1b\x07"), std::string::npos);
    }
    const auto rows = screen_rows(buffer_);
    // The BEL shows as U+FFFD and the remaining characters stay as visible text.
    EXPECT_TRUE(std::ranges::any_of(rows, [](const std::string& row) {
        return row.find("]0;title\uFFFDplain") != std::string::npos;
    }));
}

TEST_F(BuildWizardScreen, CancellingShowsInTheHintUntilTheBuildEnds) {
    start_build();
    // Cancelling does not end the Build step; the progress box stays and only the hint changes.
    press(ch(U'q'));
    draw();
    EXPECT_EQ(screen_text(buffer_, 0, 3, 19), "│┌ Build Progress ─");
    EXPECT_EQ(screen_row(buffer_, 22), hint_row("Cancelling…"));
    // Column 40 falls inside the centred "Cancelling…".
    EXPECT_EQ(look(40, 22), (Look{Color::Yellow, Modifier::None}));

    // Only the failure event from the builder moves the wizard on to the failed screen and the
    // Done hint.
    send(builder::BuildFailed{.error = "Build cancelled by user"});
    wizard_.intake_events();
    draw();
    EXPECT_EQ(screen_text(buffer_, 0, 3, 17), "│┌ Build Failed ─");
    EXPECT_EQ(text(2, 6, 6), std::vector<std::string>{"Build cancelled by user"});
    EXPECT_EQ(screen_row(buffer_, 22), hint_row(kDoneHint));
}

TEST_F(BuildWizardScreen, DoneAfterAPushedBuild) {
    choose_dockerfile();
    press(kTab);
    // A tag naming a registry and a repository, which Review requires before push can be turned on
    // and a build started.
    type("127.0.0.1:5000/web:1.0");
    press_all({kEnter, ch(U'p'), kEnter});
    // Asserted rather than expected, because the rest of the test depends on a build having
    // started.
    ASSERT_EQ(wizard_.step, BuildStep::Build);
    // The first started build carries the push setting chosen on Review.
    EXPECT_TRUE(started_.settings.at(0).push);
    send(builder::BuildComplete{
        .image_id = "0123abcd", .images = {"127.0.0.1:5000/web:1.0"}, .size = "1.2 MB"});
    wizard_.intake_events();
    draw();
    EXPECT_EQ(screen_text(buffer_, 0, 3, 19), "│┌ Build Complete ─");
    EXPECT_EQ(look(1, 3).first, Color::Green);
    EXPECT_EQ(text(2, 4, 20),
              (std::vector<std::string>{"Build succeeded in 0.0s", "",
                                        "Image:    127.0.0.1:5000/web:1.0", "Image ID: 0123abcd",
                                        "Size:     1.2 MB", "Pushed:   127.0.0.1:5000/web:1.0"}));
    EXPECT_EQ(look(2, 4), kGreenBold);
    EXPECT_EQ(look(2, 6), kDarkGray);
    // Row 6 is "Image:": label dark gray, value cyan from column 12, after the 10-column label.
    EXPECT_EQ(look(12, 6), kCyan);
    // Row 7, the image ID value, is white and bold.
    EXPECT_EQ(look(12, 7), (Look{Color::White, Modifier::Bold}));
    EXPECT_EQ(screen_row(buffer_, 22), hint_row(kDoneHint));
}

TEST_F(BuildWizardScreen, DoneAfterFailureShowsEachLineOfTheError) {
    const struct {
        const char* name;
        std::vector<std::string> error_rows;
    } cases[] = {
        {"failed", {"sh: nope: not found", "error   building at STEP"}},
        {"cancelled", {"Build cancelled by user"}},
        {"lost", {"Build ended unexpectedly"}},
    };
    // Each case starts over with a fresh wizard and an empty record of started builds, then takes
    // a different way to the failed screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started_ = {};
        wizard_ = BuildWizard(tree_.root(), started_.starter());
        start_build({"web:1.0"});
        if (std::string_view(c.name) == "failed") {
            // The tab in the error shows as spaces up to the eighth column of the text, and each
            // line of the error gets its own row.
            send(builder::BuildFailed{.error = "sh: nope: not found\nerror\tbuilding at STEP\n"});
        } else if (std::string_view(c.name) == "cancelled") {
            press(kEsc);
            send(builder::BuildFailed{.error = "Build cancelled by user"});
        } else {
            // The builder's sender goes away with no result event; the wizard reports this as
            // "Build ended unexpectedly".
            drop_sender();
        }
        wizard_.intake_events();
        draw();
        EXPECT_EQ(screen_text(buffer_, 0, 3, 17), "│┌ Build Failed ─");
        EXPECT_EQ(look(1, 3).first, Color::Red);
        // The expected duration is 0.0s in every case, whichever way the build ended.
        std::vector<std::string> expected{"Build failed after 0.0s", ""};
        expected.insert(expected.end(), c.error_rows.begin(), c.error_rows.end());
        EXPECT_EQ(text(2, 4, 20), expected);
        EXPECT_EQ(look(2, 4), (Look{Color::Red, Modifier::Bold}));
        EXPECT_EQ(look(2, 6), kRed);
    }
}

// Puts `left` at the start and `right` at the end of `inner` columns; 76 is the inner width of a
// box nested in an 80-column frame.
std::string spread(const std::string& left, const std::string& right, std::size_t inner) {
    return left + std::string(inner - columns(left) - columns(right), ' ') + right;
}

using Timeline = std::vector<std::pair<std::chrono::milliseconds, builder::BuildEvent>>;

// A fixed start time; each event's offset and each case's render time are added to it, so the
// elapsed times on screen follow from the numbers given.
const builder::tui::Clock::time_point kStart{std::chrono::seconds(1000)};

// A two-step build whose RUN writes to both streams.
Timeline run_step() {
    using namespace std::chrono_literals;
    // One unnamed stage on alpine with two instructions. WORKDIR takes 300 ms (shown as 0.3s),
    // then RUN starts and writes one line to stdout at 1 s and one to stderr at 2 s.
    return {
        {0ms,
         builder::BuildPlanned{
             .stages = {{.name = {}, .base_image = "alpine", .instructions = 2}}}},
        {0ms, builder::StageStarted{.index = 0, .name = std::nullopt, .base_image = "alpine"}},
        {0ms,
         builder::InstructionStarted{
             .stage = 0, .index = 0, .instruction = {}, .text = "WORKDIR /app"}},
        {300ms, builder::InstructionComplete{.stage = 0, .index = 0, .cached = false}},
        {300ms,
         builder::InstructionStarted{
             .stage = 0, .index = 1, .instruction = {}, .text = "RUN ./check.sh"}},
        {1000ms, builder::Output{.line = "checking", .is_stderr = false}},
        {2000ms, builder::Output{.line = "missing config", .is_stderr = true}},
    };
}

// The tags go to `start_build`, the timed events are fed in order, the keys are pressed after all
// of them, and `now` is the render time offset from kStart.
struct WizardScreenCase {
    std::string what;
    std::vector<std::string> tags;
    Timeline events;
    std::vector<termui::KeyEvent> keys;
    std::chrono::milliseconds now;
    std::uint16_t width;
    std::uint16_t height;
    std::vector<std::string> expected;
};

TEST_F(BuildWizardScreen, BuildAndDoneWholeScreens) {
    using namespace std::chrono_literals;
    Timeline succeeded = run_step();
    // RUN ends at 12.3 s, which the Done screens show as the build's duration.
    succeeded.emplace_back(12300ms,
                           builder::InstructionComplete{.stage = 0, .index = 1, .cached = false});
    succeeded.emplace_back(12300ms, builder::StageComplete{.index = 0});
    // Copied before the completion event, so both timelines share every event and differ only in
    // how the build completes.
    Timeline untagged = succeeded;
    succeeded.emplace_back(
        12300ms, builder::BuildComplete{
                     .image_id = "0123abcd", .images = {"web:1.0", "api"}, .size = "12.3 MB"});
    // With no tags the completion reports a generated image name, and the Done screen shows that
    // name instead of a tag.
    untagged.emplace_back(12300ms, builder::BuildComplete{.image_id = "0123abcd",
                                                          .images = {"kelvo-build:1700000000"}});
    Timeline failed = run_step();
    // The failure arrives at 4.0 s while RUN is still running, so the Done screen names that step
    // and its output.
    failed.emplace_back(
        4000ms,
        builder::BuildFailed{.error = "RUN command failed with exit code 3: missing config"});
    const std::string build_hint = "↑/↓ PgUp/PgDn g/G: scroll | q/Esc: cancel";
    const std::vector<WizardScreenCase> cases = {
        {"a running build",
         {},
         run_step(),
         {},
         65s,
         80,
         24,
         wizard_screen(
             80, 24, BuildStep::Build,
             {{" Build Progress ",
               {spread("Stage 1/1: (alpine)", "1m 05s", 76),
                repeat("█", 29) + repeat("░", 29) + " 1/2 instructions"},
               4},
              {" Stage 1 ", {spread("✓ WORKDIR /app", "0.3s", 76), "▶ RUN ./check.sh"}, 4},
              {" Output ", {"checking", "missing config"}, 11}},
             build_hint)},
        {"a build that succeeded, tagged",
         {"web:1.0", "api"},
         succeeded,
         {},
         99s,
         120,
         40,
         wizard_screen(120, 40, BuildStep::Done,
                       {{" Build Complete ",
                         {"Build succeeded in 12.3s", "", "Image:    web:1.0, api",
                          "Image ID: 0123abcd", "Size:     12.3 MB"},
                         35}},
                       kDoneHint)},
        {"a build that succeeded, untagged: the name it was given",
         {},
         untagged,
         {},
         99s,
         80,
         24,
         wizard_screen(80, 24, BuildStep::Done,
                       {{" Build Complete ",
                         {"Build succeeded in 12.3s", "", "Image:    kelvo-build:1700000000",
                          "Image ID: 0123abcd"},
                         19}},
                       kDoneHint)},
        {"a failed RUN: the step, its output on both streams and the error",
         {},
         failed,
         {},
         99s,
         80,
         24,
         wizard_screen(
             80, 24, BuildStep::Done,
             {{" Build Failed ",
               {"Build failed after 4.0s", "", "Step:   RUN ./check.sh", "Output:", "  checking",
                "  missing config", "", "RUN command failed with exit code 3: missing config"},
               19}},
             kDoneHint)},
        {"the whole output again with o",
         {},
         failed,
         {ch(U'o')},
         99s,
         120,
         40,
         wizard_screen(120, 40, BuildStep::Done,
                       {{" Output (2 lines) ", {"checking", "missing config"}, 35}},
                       "↑/↓ PgUp/PgDn g/G: scroll | o/Esc: back")},
    };
    // Each case starts over with a fresh wizard and an empty record of started builds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        started_ = {};
        wizard_ = BuildWizard(tree_.root(), started_.starter());
        start_build(c.tags);
        for (const auto& [at, event] : c.events) {
            send(event);
            // Each event is taken in at its own time point, so start and end times come from the
            // timeline rather than the real clock.
            wizard_.intake_events(kStart + at);
        }
        press_all(c.keys);
        // The buffer is built here instead of through `draw`, because this render needs the case's
        // time point.
        buffer_ = Buffer(Rect{0, 0, c.width, c.height});
        wizard_.render(buffer_.area(), buffer_, kStart + c.now);
        EXPECT_EQ(termui::rows_text(buffer_), c.expected);
    }
}

}  // namespace
}  // namespace kelvo::cli
