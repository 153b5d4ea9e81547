// The wizard's keys, step by step, and what the Configure rows store.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "build_wizard_fixture.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using termui::KeyEvent;

// This joins two key lists so that a case reads as one sequence. `a` is taken by value, and `b` is
// appended to that copy.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The Configure state in one line: the step, the selected row, what is typed and the values.
std::string describe(const BuildWizard& wizard) {
    // The step's name is picked by the position of `wizard.step` in this array, so the array must
    // list the steps in their enum order, Source to Done.
    static constexpr const char* steps[] = {"Source", "Configure", "Review", "Build", "Done"};
    std::vector<std::string> args;
    for (const auto& [key, value] : wizard.build_args) {
        // `{:?}` quotes each key and value, so an empty key or a value with blanks stays visible
        // in the expected line.
        args.push_back(fmt::format("{:?}={:?}", key, value));
    }
    // `{{` and `}}` print literal braces around the arguments. A target that is not set prints as
    // "-".
    return fmt::format("{} field={} input={:?} tags={} args={{{}}} target={} format={}",
                       steps[static_cast<int>(wizard.step)], wizard.field, wizard.input,
                       wizard.tags, fmt::join(args, ","), wizard.target.value_or("-"),
                       wizard.format);
}

struct ConfigureCase {
    const char* name;
    // After `choose_dockerfile` the wizard is at Configure, on row 0, Source.
    std::vector<KeyEvent> keys;  // pressed from the Source row
    const char* expected;
};

// The rows go Source 0, Tags 1, BuildArgs 2, Target 3, Format 4, Context 5. From Source, one Tab
// reaches Tags, two reach BuildArgs and three reach Target.
const std::vector<KeyEvent> tab{kTab};
const std::vector<KeyEvent> tabs2{kTab, kTab};
const std::vector<KeyEvent> tabs3{kTab, kTab, kTab};

// Leaving a row commits what was typed there, whether by Tab, Shift+Tab, Up, Down or Enter. Tags
// appends each entry as typed. BuildArgs splits at the first '=' and lets a repeated key take the
// new value. Target and Format replace their value, and empty input keeps the old one. In the
// third case, Down commits " x ", Shift+Tab commits "b", and the last Tab adds " x " again, giving
// three tags.
const ConfigureCase configure_cases[] = {
    {"Tab commits a tag and moves on", tab + text_keys("web:1.0") + tab,
     R"(Configure field=2 input="" tags=["web:1.0"] args={} target=- format=oci)"},
    {"a comma does not split a tag", tab + text_keys("a,b") + tab,
     R"(Configure field=2 input="" tags=["a,b"] args={} target=- format=oci)"},
    {"tags keep blanks, order and duplicates",
     tab + text_keys(" x ") + std::vector{kDown, kUp} + text_keys("b") +
         std::vector{kBackTab, kTab} + text_keys(" x ") + tab,
     R"(Configure field=2 input="" tags=[" x ", "b", " x "] args={} target=- format=oci)"},
    {"Enter commits and goes to Review", tab + text_keys("app") + std::vector{kEnter},
     R"(Review field=1 input="" tags=["app"] args={} target=- format=oci)"},
    {"an argument without = stores nothing", tabs2 + text_keys("VERSION") + tab,
     R"(Configure field=3 input="" tags=[] args={} target=- format=oci)"},
    {"KEY= stores an empty value", tabs2 + text_keys("KEY=") + tab,
     R"(Configure field=3 input="" tags=[] args={"KEY"=""} target=- format=oci)"},
    {"the first = splits", tabs2 + text_keys("A=B=C") + tab,
     R"(Configure field=3 input="" tags=[] args={"A"="B=C"} target=- format=oci)"},
    {"an empty key is kept", tabs2 + text_keys("=v") + tab,
     R"(Configure field=3 input="" tags=[] args={""="v"} target=- format=oci)"},
    {"an equal key takes the new value, in key order",
     tabs2 + text_keys("Z=1") + std::vector{kTab, kBackTab} + text_keys("A=x") +
         std::vector{kTab, kBackTab} + text_keys("Z=2") + tab,
     R"(Configure field=3 input="" tags=[] args={"A"="x","Z"="2"} target=- format=oci)"},
    {"target stage", tabs3 + text_keys("builder") + tab,
     R"(Configure field=4 input="" tags=[] args={} target=builder format=oci)"},
    {"format, committed by Up", tabs3 + tab + text_keys("docker") + std::vector{kUp},
     R"(Configure field=3 input="" tags=[] args={} target=- format=docker)"},
    {"typing on Source is discarded", text_keys("x") + tab,
     R"(Configure field=1 input="" tags=[] args={} target=- format=oci)"},
    {"Shift+Tab on Source selects Context, whose typing is discarded",
     std::vector{kBackTab} + text_keys("ctx") + std::vector{kDown},
     R"(Configure field=0 input="" tags=[] args={} target=- format=oci)"},
    {"empty input clears nothing",
     tabs3 + text_keys("t") + std::vector{kTab, kBackTab, kTab, kBackTab, kEnter},
     R"(Review field=3 input="" tags=[] args={} target=t format=oci)"},
    {"Tab wraps from Context to Source", std::vector<KeyEvent>(6, kTab),
     R"(Configure field=0 input="" tags=[] args={} target=- format=oci)"},
    {"Up wraps from Source to Context", std::vector{kUp},
     R"(Configure field=5 input="" tags=[] args={} target=- format=oci)"},
    {"Backspace removes whole characters",
     tab + text_keys("aé") + std::vector{kBackspace} + text_keys("b"),
     R"(Configure field=1 input="ab" tags=[] args={} target=- format=oci)"},
    {"Backspace on nothing does nothing", tab + std::vector{kBackspace, kBackspace},
     R"(Configure field=1 input="" tags=[] args={} target=- format=oci)"},
    {"j, k and q typed here are text", tab + text_keys("jkq") + tab,
     R"(Configure field=2 input="" tags=["jkq"] args={} target=- format=oci)"},
    {"control characters are not typed",
     tab + std::vector{ch(U'\0'), ch(U'\x1b'), ch(U'\u0085'), ch(U'\x7f'), ch(U'v')} + tab,
     R"(Configure field=2 input="" tags=["v"] args={} target=- format=oci)"},
    {"keys without a meaning here do nothing",
     tab + text_keys("v") +
         std::vector{KeyEvent::key(termui::KeyCode::Left), kPageDown,
                     KeyEvent::key(termui::KeyCode::Delete)},
     R"(Configure field=1 input="v" tags=[] args={} target=- format=oci)"},
};

TEST(BuildWizardNew, StartsAtSourceWithThePickerAtTheContext) {
    // The starter here records nothing and hands each build a new stop source. This is enough to
    // construct a wizard that never runs a build.
    const BuildWizard wizard(
        "ctx", [](BuildSettings, builder::EventSender) { return std::stop_source(); });
    EXPECT_EQ(describe(wizard), R"(Source field=0 input="" tags=[] args={} target=- format=oci)");
    EXPECT_EQ(wizard.picker.current_dir(), fs::path("ctx"));
}

class BuildWizardKeys : public WizardTest {};

// What each way of choosing the source hands the build: a file, the directory shown (no file:
// the builder finds its own) or the template the directory suggests.
TEST(BuildWizardSource, FileDirectoryOrSuggestedTemplate) {
    // The tree holds a Dockerfile, an "app" directory with a go.mod and a README, and an empty
    // directory.
    TempTree tree;
    tree.file("Dockerfile", "FROM scratch\n");
    tree.file("app/go.mod", "module demo\n");
    tree.file("app/README", "");
    tree.dir("empty");
    StartedBuilds started;
    // Every sequence starts a new wizard, but all of them use the same `started`, so settings 0, 1
    // and 2 follow the three calls in order.
    const auto build_with = [&](std::vector<termui::KeyEvent> keys) {
        BuildWizard wizard(tree.root(), started.starter());
        for (const auto& key : keys) {
            wizard.handle_key(key);
        }
        EXPECT_EQ(wizard.step, BuildStep::Build);
        return source_label(wizard);
    };
    // The picker lists "..", "app/", "empty/", "Dockerfile" and starts on the Dockerfile.
    EXPECT_EQ(build_with({kEnter, kEnter, kEnter}), tree.root().string() + "/Dockerfile");
    // 'd' chooses the directory shown, with no file, and the two Enters go through Review to the
    // start.
    EXPECT_EQ(build_with({ch(U'd'), kEnter, kEnter}), "(the context's build file)");
    // Up twice moves from the Dockerfile to "app/", and Enter opens it. There, t takes the
    // suggested template.
    EXPECT_EQ(build_with({kUp, kUp, kEnter, ch(U't'), kEnter, kEnter}), "go template");
    EXPECT_EQ(started.settings.at(0), (BuildSettings{.context = tree.root(),
                                                     .source_file = tree.root() / "Dockerfile",
                                                     .format = "oci"}));
    // Choosing the directory leaves `source_file` unset, while the template call moves the context
    // to "app" and sets the Go runtime instead.
    EXPECT_EQ(started.settings.at(1), (BuildSettings{.context = tree.root(), .format = "oci"}));
    EXPECT_EQ(started.settings.at(2), (BuildSettings{.context = tree.root() / "app",
                                                     .runtime = builder::Runtime::Go,
                                                     .format = "oci"}));

    // t does nothing where a build file is, or where no template fits.
    BuildWizard wizard(tree.root(), started.starter());
    EXPECT_EQ(wizard.suggested_template(), std::nullopt);
    wizard.handle_key(ch(U't'));
    EXPECT_EQ(wizard.step, BuildStep::Source);
    // Up moves from the Dockerfile to "empty/", and Enter opens that directory, where nothing
    // suggests a template.
    wizard.handle_key(kUp);
    wizard.handle_key(kEnter);
    EXPECT_EQ(wizard.picker.current_dir(), tree.root() / "empty");
    wizard.handle_key(ch(U't'));
    EXPECT_EQ(wizard.step, BuildStep::Source);
}

TEST(BuildWizardSource, ForATemplateStartsAtConfigure) {
    TempTree tree;
    StartedBuilds started;
    BuildWizard wizard =
        BuildWizard::for_template(tree.root(), builder::Runtime::Deno, started.starter());
    EXPECT_EQ(wizard.step, BuildStep::Configure);
    EXPECT_EQ(configure_row_value(wizard, ConfigureRow::Source), "deno template");
    // Its stages are known, so a target is checked against them.
    wizard.target = "nope";
    // The problem text lists the known stages, here only "0".
    EXPECT_EQ(configure_row_problem(wizard, ConfigureRow::Target),
              "No stage 'nope' in the build file (stages: 0)");
}

TEST(BuildWizardSource, SuggestionNamesTheTemplateAndItsKey) {
    TempTree tree;
    tree.file("package.json", "{}\n");
    StartedBuilds started;
    BuildWizard wizard(tree.root(), started.starter());
    termui::Buffer buffer(termui::Rect{0, 0, 80, 24});
    wizard.render(buffer.area(), buffer);
    // A package.json in the context brings this suggestion. The 65 columns read are exactly the
    // message's length.
    EXPECT_EQ(termui::text_at(buffer, 1, 5, 65),
              "No build file here: press t to build it with the node20 template.");
}

TEST_F(BuildWizardKeys, ConfigureRowsCommitWhatWasTyped) {
    // Each case gets a new wizard at Configure. No key in any case may leave the wizard, and none
    // may start a build, as the final check shows.
    for (const auto& c : configure_cases) {
        SCOPED_TRACE(c.name);
        wizard_ = BuildWizard(tree_.root(), started_.starter());
        choose_dockerfile();
        for (const auto& key : c.keys) {
            EXPECT_EQ(press(key), ViewAction::Stay);
        }
        EXPECT_EQ(describe(wizard_), c.expected);
    }
    EXPECT_TRUE(started_.settings.empty());
}

TEST_F(BuildWizardKeys, SourceHandsNavigationToThePickerAndEscLeaves) {
    // q, Tab and PageDown at Source neither leave nor move the picker. The Dockerfile is already
    // the last of its three entries.
    for (const auto& key : {ch(U'q'), kTab, kPageDown}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
    }
    EXPECT_EQ(wizard_.picker.selected(), 2u);  // starts on the "Dockerfile"
    // Up moves to "sub/", j moves down again and k moves back up, so the picker ends on entry 1.
    press(kUp);
    press(ch(U'j'));
    press(ch(U'k'));
    EXPECT_EQ(wizard_.picker.selected(), 1u);  // "sub/"
    press(kEnter);
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root() / "sub");
    // Backspace goes up to the parent directory, and the wizard stays at Source.
    press(kBackspace);
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root());
    EXPECT_EQ(wizard_.step, BuildStep::Source);
    EXPECT_EQ(press(kEsc), ViewAction::BackToMenu);

    // Even after Esc has asked to leave, the same wizard can still choose the Dockerfile and go
    // on.
    choose_dockerfile();
    EXPECT_EQ(wizard_.source_file, tree_.root() / "Dockerfile");
}

TEST_F(BuildWizardKeys, EscAtConfigureLeaves) {
    choose_dockerfile();
    type("x");
    EXPECT_EQ(press(kEsc), ViewAction::BackToMenu);
}

TEST_F(BuildWizardKeys, ReviewEscGoesBackWithEverythingKept) {
    choose_dockerfile();
    // Three Tabs reach Target. Enter commits "builder" there and goes to Review.
    press_all({kTab, kTab, kTab});
    type("builder");
    press(kEnter);
    ASSERT_EQ(wizard_.step, BuildStep::Review);
    for (const auto& key : {ch(U'q'), kTab, kUp}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
    }
    EXPECT_EQ(wizard_.step, BuildStep::Review);
    // Esc at Review stays in the wizard and returns to Configure, on the row that was left, with
    // the target kept.
    EXPECT_EQ(press(kEsc), ViewAction::Stay);
    EXPECT_EQ(describe(wizard_),
              R"(Configure field=3 input="" tags=[] args={} target=builder format=oci)");
}

TEST_F(BuildWizardKeys, ReviewCTurnsTheCacheOffForThatBuild) {
    choose_dockerfile();
    // Enter at Configure, with nothing typed, goes straight to Review.
    press(kEnter);
    // c turns the cache off, and the build then started carries that setting.
    press(ch(U'c'));
    EXPECT_FALSE(wizard_.cache);
    press(kEnter);
    ASSERT_EQ(started_.settings.size(), 1u);
    EXPECT_FALSE(started_.settings[0].cache);
}

TEST_F(BuildWizardKeys, ReviewEnterStartsTheBuildWithCopiesOfTheSettings) {
    choose_dockerfile();
    // Each Tab commits its row and moves to the next one: tag, argument, target "0", then format.
    // Enter commits the format and goes to Review, and the second Enter starts the build.
    press(kTab);
    type("web:1.0");
    press(kTab);
    type("V=1");
    press(kTab);
    type("0");
    press(kTab);
    type("docker");
    press(kEnter);
    EXPECT_EQ(press(kEnter), ViewAction::Stay);

    ASSERT_EQ(started_.settings.size(), 1u);
    EXPECT_EQ(started_.settings[0], (BuildSettings{.context = tree_.root(),
                                                   .source_file = tree_.root() / "Dockerfile",
                                                   .tags = {"web:1.0"},
                                                   .build_args = {{"V", "1"}},
                                                   .target = "0",
                                                   .format = "docker"}));
    EXPECT_EQ(wizard_.step, BuildStep::Build);
    // The Build step begins with an empty progress.
    EXPECT_EQ(wizard_.progress, builder::tui::BuildProgress{});
    ASSERT_TRUE(wizard_.events);
    // The build's sender reaches this wizard's receiver.
    send(builder::Output{.line = "hello"});
    // The recorded sender feeds this wizard's own receiver, so one intake shows the line.
    wizard_.intake_events();
    EXPECT_EQ(wizard_.progress->output.size(), 1u);
}

// The first line the output pane shows: 25 lines in the 10 rows the Build step gives the
// output at 80×24.
std::size_t first_shown(const BuildWizard& wizard) {
    // This returns the first output line shown in a 10-row pane, given the output's current
    // length.
    return wizard.progress->scroll.first_shown(wizard.progress->output.size(), 10);
}

TEST_F(BuildWizardKeys, BuildStepScrollsWithinTheOutput) {
    start_build();
    // 25 lines in 10 rows put the furthest first line at 15. The pane starts out following the
    // tail, so Down, j and PageDown stay at 15.
    for (int i = 0; i < 25; ++i) {
        send(builder::Output{.line = fmt::format("line {}", i)});
    }
    wizard_.intake_events();
    termui::Buffer buffer(termui::Rect{0, 0, 80, 24});
    // The output is rendered once at 80×24 before any key is pressed. PageUp from 14 to 4, and
    // PageDown from 0 to 10, each move a page of 10 rows.
    wizard_.render(buffer.area(), buffer);
    const struct {
        KeyEvent key;
        std::size_t first;
    } steps[] = {
        {kDown, 15},
        {ch(U'j'), 15},
        {kPageDown, 15},
        {kUp, 14},
        {ch(U'k'), 13},
        {kDown, 14},
        {kPageUp, 4},
        {kPageUp, 0},
        {kUp, 0},
        {kPageDown, 10},
        {kPageDown, 15},
        {ch(U'g'), 0},
        {ch(U'G'), 15},
        {KeyEvent::key(termui::KeyCode::Home), 0},
        {KeyEvent::key(termui::KeyCode::End), 15},
    };
    // The index printed with a failure points to the step in the table that went wrong.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        press(steps[i].key);
        EXPECT_EQ(first_shown(wizard_), steps[i].first) << "key " << i;
    }
    // Reaching the end again, here by End, brings back following the tail.
    EXPECT_TRUE(wizard_.progress->scroll.follows_tail) << "at the end it follows new lines";
    EXPECT_EQ(wizard_.step, BuildStep::Build);
}

TEST_F(BuildWizardKeys, TheMouseWheelScrollsTheOutputThreeLinesANotch) {
    start_build();
    for (int i = 0; i < 25; ++i) {
        send(builder::Output{.line = "x"});
    }
    wizard_.intake_events();
    termui::Buffer buffer(termui::Rect{0, 0, 80, 24});
    wizard_.render(buffer.area(), buffer);
    // One notch up moves 3 lines, from 15 to 12. Moving the mouse does nothing, and one notch down
    // returns to 15 and to following the tail.
    wizard_.handle_mouse(termui::MouseEvent{.kind = termui::MouseEventKind::ScrollUp});
    EXPECT_EQ(first_shown(wizard_), 12u);
    wizard_.handle_mouse(termui::MouseEvent{.kind = termui::MouseEventKind::Moved});
    EXPECT_EQ(first_shown(wizard_), 12u);
    wizard_.handle_mouse(termui::MouseEvent{.kind = termui::MouseEventKind::ScrollDown});
    EXPECT_EQ(first_shown(wizard_), 15u);
    EXPECT_TRUE(wizard_.progress->scroll.follows_tail);
}

TEST_F(BuildWizardKeys, BuildStepDoesNotScrollShortOutput) {
    start_build();
    // 10 lines fill the 10 rows exactly, so no key can scroll. Enter, Tab and g do nothing at
    // Build either.
    for (int i = 0; i < 10; ++i) {
        send(builder::Output{.line = "x"});
    }
    wizard_.intake_events();
    termui::Buffer buffer(termui::Rect{0, 0, 80, 24});
    wizard_.render(buffer.area(), buffer);
    for (const auto& key : {kDown, kPageDown, kUp, kPageUp, kEnter, kTab, ch(U'g')}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
        EXPECT_EQ(first_shown(wizard_), 0u);
    }
    EXPECT_EQ(wizard_.step, BuildStep::Build);
}

TEST_F(BuildWizardKeys, TextFieldsTakeEveryPrintableCharacter) {
    choose_dockerfile();
    const struct {
        // Only the rows that store typed text take characters. Source and Context do not.
        ConfigureRow row;
        bool takes_text;
    } rows[] = {{ConfigureRow::Source, false},   {ConfigureRow::Tags, true},
                {ConfigureRow::BuildArgs, true}, {ConfigureRow::Target, true},
                {ConfigureRow::Format, true},    {ConfigureRow::Context, false}};
    for (const auto& row : rows) {
        // The field is set directly, without keys, to ask each row in turn.
        wizard_.field = static_cast<std::size_t>(row.row);
        EXPECT_EQ(wizard_.takes_text(), row.takes_text) << configure_row_label(row.row);
    }
    wizard_.field = static_cast<std::size_t>(ConfigureRow::Tags);
    // '?' goes into the input like any other printable character.
    type("what?");
    EXPECT_EQ(wizard_.input, "what?");
    // Enter commits the tag and goes to Review.
    press(kEnter);
    EXPECT_FALSE(wizard_.takes_text()) << "Review has no text field";
}

// At Done: `o` shows the whole output and back, `s` saves it beside the build file, `r` runs
// the same build again.
TEST_F(BuildWizardKeys, DoneReopensSavesAndRebuilds) {
    // The build fails after one line on standard output and one on standard error.
    start_build({"web:1.0"}, {"A=1"});
    send(builder::Output{.line = "out", .is_stderr = false});
    send(builder::Output{.line = "err", .is_stderr = true});
    send(builder::BuildFailed{.error = "RUN command failed with exit code 3: err"});
    wizard_.intake_events();
    ASSERT_EQ(wizard_.step, BuildStep::Done);

    // o opens the whole output. q and Esc then close only that view.
    EXPECT_EQ(press(ch(U'o')), ViewAction::Stay);
    EXPECT_TRUE(wizard_.showing_output);
    EXPECT_EQ(press(ch(U'q')), ViewAction::Stay) << "q leaves the output, not the wizard";
    EXPECT_FALSE(wizard_.showing_output);
    press(ch(U'o'));
    press(kEsc);
    EXPECT_FALSE(wizard_.showing_output);

    // The saved file holds the output lines in order, then "Build failed: " and the error, each
    // followed by a newline. The path is read back from the note after its prefix.
    press(ch(U's'));
    ASSERT_TRUE(wizard_.save_note);
    const std::string prefix = "Output saved to ";
    ASSERT_EQ(wizard_.save_note->substr(0, prefix.size()), prefix) << *wizard_.save_note;
    std::ifstream saved(wizard_.save_note->substr(prefix.size()));
    const std::string content((std::istreambuf_iterator<char>(saved)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "out\nerr\nBuild failed: RUN command failed with exit code 3: err\n");

    // r starts a second build with settings equal to the first. It clears the error and the save
    // note and starts from empty output.
    press(ch(U'r'));
    EXPECT_EQ(wizard_.step, BuildStep::Build);
    ASSERT_EQ(started_.settings.size(), 2u);
    EXPECT_EQ(started_.settings[1], started_.settings[0]);
    EXPECT_FALSE(wizard_.error || wizard_.save_note);
    EXPECT_TRUE(wizard_.progress->output.empty());
}

// Cancelling only asks the build to stop: the build goes on being followed until it ends, and
// how it ends is what the Done step shows.
TEST_F(BuildWizardKeys, QAndEscAskTheBuildToStopAndItsEndingIsShown) {
    // Each ending closes the build either with an event or, when `closing` is empty, by dropping
    // the sender.
    const struct {
        const char* name;
        std::optional<builder::BuildEvent> closing;  // none: the sender goes without one
        std::optional<std::string> error;
        std::optional<std::string> image_id;
    } endings[] = {
        {"stopped", builder::BuildFailed{.error = "Build cancelled by user"},
         "Build cancelled by user", std::nullopt},
        {"finished before the stop took", builder::BuildComplete{.image_id = "sha256:done"},
         std::nullopt, "sha256:done"},
        {"lost", std::nullopt, "Build ended unexpectedly", std::nullopt},
    };
    // Both keys are tried against all three endings, each time with a new wizard and new records.
    for (const auto& key : {ch(U'q'), kEsc}) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(ending.name);
            started_ = {};
            wizard_ = BuildWizard(tree_.root(), started_.starter());
            start_build();
            ASSERT_FALSE(wizard_.cancelling());
            EXPECT_EQ(press(key), ViewAction::Stay);
            // The stop is requested through the stop source recorded for this very start.
            EXPECT_TRUE(started_.stops.back().stop_requested());
            EXPECT_TRUE(wizard_.cancelling());
            // Pressed again, or the other way, it changes nothing and leaves nothing.
            for (const auto& again : {ch(U'q'), kEsc}) {
                EXPECT_EQ(press(again), ViewAction::Stay);
            }
            // After the stop is asked for, output is still taken in and the step stays at Build.
            send(builder::Output{.line = "removing the container"});
            wizard_.intake_events();
            EXPECT_EQ(wizard_.step, BuildStep::Build);
            EXPECT_EQ(wizard_.progress->output.size(), 1u);
            if (ending.closing) {
                send(*ending.closing);
            } else {
                drop_sender();
            }
            wizard_.intake_events();
            EXPECT_EQ(wizard_.step, BuildStep::Done);
            // Cancelling ends with the build, and Done shows the build's own ending.
            EXPECT_FALSE(wizard_.cancelling());
            EXPECT_EQ(wizard_.error, ending.error);
            EXPECT_EQ(wizard_.image_id, ending.image_id);
        }
    }
}

TEST_F(BuildWizardKeys, DoneEnterStartsAFreshWizardOnTheSameContext) {
    start_build({"web:1.0"}, {"A=1"});
    // q cancels the build, and the BuildFailed that follows brings the wizard to Done.
    press(ch(U'q'));
    send(builder::BuildFailed{.error = "Build cancelled by user"});
    wizard_.intake_events();
    // At Done, Tab, Up and x leave the wizard as it is.
    for (const auto& key : {kTab, kUp, ch(U'x')}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
        EXPECT_EQ(wizard_.step, BuildStep::Done);
    }
    EXPECT_EQ(press(kEnter), ViewAction::Stay);
    EXPECT_EQ(describe(wizard_), R"(Source field=0 input="" tags=[] args={} target=- format=oci)");
    EXPECT_EQ(wizard_.context, tree_.root());
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root());
    // No channel, progress or stop state carries over. `stop_possible()` being false shows the
    // stop holds no stop state.
    EXPECT_FALSE(wizard_.source_file || wizard_.events || wizard_.progress || wizard_.error ||
                 wizard_.image_id || wizard_.stop.stop_possible());

    // The fresh wizard builds through the same starter.
    started_.senders.clear();
    start_build();
    EXPECT_EQ(started_.settings.size(), 2u);
}

TEST_F(BuildWizardKeys, DoneEscAndQLeave) {
    start_build();
    send(builder::BuildComplete{.image_id = "sha256:done"});
    wizard_.intake_events();
    // Esc leaves from Done. The same wizard, still at Done, also leaves on q.
    EXPECT_EQ(press(kEsc), ViewAction::BackToMenu);
    EXPECT_EQ(press(ch(U'q')), ViewAction::BackToMenu);
}

}  // namespace
}  // namespace kelvo::cli
