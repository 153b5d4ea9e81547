// The wizard inside the application: opened from the menu, fed before every frame, left with
// the keys that leave it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "build_wizard_fixture.hpp"

namespace kelvo::cli {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class BuildWizardInApp : public ::testing::Test {
  protected:
    // Only a Dockerfile is made here, so the picker at the context lists ".." and then
    // "Dockerfile". That is why one Down in start_build reaches it.
    static fs::path with_dockerfile(const TempTree& tree) {
        tree.file("Dockerfile", "FROM scratch\n");
        return tree.root();
    }

    // Returns null whenever the app shows some other view, such as the main menu, so
    // `ASSERT_TRUE(wizard())` checks which view is showing.
    const BuildWizard* wizard() const { return std::get_if<BuildWizard>(&app_.view()); }
    void press(const termui::KeyEvent& key) { app_.handle_key(key); }
    // Menu entry 0, the Dockerfile (after ".."), Review, start.
    void start_build() {
        // Enter opens the wizard from the menu. Down moves from ".." to the Dockerfile, and Enter
        // chooses it, which goes to Configure. Enter goes on to Review, and the last Enter starts
        // the build.
        for (const auto& key : {kEnter, kDown, kEnter, kEnter, kEnter}) {
            press(key);
        }
        ASSERT_EQ(wizard()->step, BuildStep::Build);
        // Exactly one start is recorded, so `senders[0]` is this build's channel in every test
        // that follows.
        ASSERT_EQ(started_.senders.size(), 1u);
    }

    TempTree tree_;
    StartedBuilds started_;
    // `app_` is declared after `tree_` and `started_` because its initialiser reads both, and
    // members are built in declaration order.
    App app_{with_dockerfile(tree_), started_.starter()};
};

TEST_F(BuildWizardInApp, TheFirstMenuEntryOpensAFreshWizardOnTheContext) {
    press(kEnter);
    ASSERT_TRUE(wizard());
    EXPECT_EQ(wizard()->step, BuildStep::Source);
    EXPECT_EQ(wizard()->context, tree_.root());
    EXPECT_EQ(wizard()->picker.current_dir(), tree_.root());

    // Esc at Source leaves to the menu with entry 0 still selected.
    press(kEsc);
    ASSERT_TRUE(std::holds_alternative<MainMenu>(app_.view()));
    EXPECT_EQ(std::get<MainMenu>(app_.view()).selected, 0u);
}

TEST_F(BuildWizardInApp, QuestionMarkInATextFieldIsTextAndHelpElsewhere) {
    // Enter opens the wizard, and Down then Enter choose the Dockerfile. Tab moves to the Tags
    // row, where 'a' and '?' are typed as text.
    for (const auto& key : {kEnter, kDown, kEnter, kTab, ch(U'a'), ch(U'?')}) {
        press(key);
    }
    EXPECT_FALSE(app_.show_help());
    EXPECT_EQ(wizard()->input, "a?");
    // Enter commits "a?" as a tag and goes to Review, which has no text field, so the next '?'
    // opens the help.
    press(kEnter);  // Review
    press(ch(U'?'));
    EXPECT_TRUE(app_.show_help());
    press(ch(U'b'));  // only closes the help
    EXPECT_FALSE(app_.show_help());
    EXPECT_EQ(wizard()->tags, std::vector<std::string>{"a?"});
}

TEST_F(BuildWizardInApp, BackgroundEventsReachTheWizardBeforeEachFrame) {
    start_build();
    started_.senders[0].send(builder::Output{.line = "working"});
    // Sending alone changes nothing on screen. The output line reaches the wizard only when the
    // app takes in background events.
    app_.take_background_events();
    EXPECT_EQ(wizard()->progress->output.size(), 1u);

    started_.senders[0].send(builder::BuildComplete{.image_id = "abc"});
    app_.take_background_events();
    EXPECT_EQ(wizard()->step, BuildStep::Done);
    EXPECT_EQ(wizard()->image_id, "abc");

    // At Done, q returns to the menu but does not quit the program.
    press(ch(U'q'));
    EXPECT_TRUE(std::holds_alternative<MainMenu>(app_.view()));
    EXPECT_FALSE(app_.should_quit());
}

// The loop's last frame shows the build being cancelled while the program waits for it.
TEST_F(BuildWizardInApp, CtrlCDuringABuildAsksItToStopAndTheLastFrameSaysSo) {
    std::string output;
    // The terminal writes into `output` and always reports 80×24, so the frames can be searched as
    // text.
    termui::Terminal terminal(termui::string_output(output), [] { return termui::Size{80, 24}; });
    // As start_build, then Ctrl+C.
    const auto ctrl_c = termui::KeyEvent::character(U'c', termui::KeyModifiers::Control);
    const std::vector keys{kEnter, kDown, kEnter, kEnter, kEnter, ctrl_c};
    std::size_t next = 0;
    std::size_t drawn_before_quit = 0;
    // Each time `run` asks for an event, `drawn_before_quit` records how much was drawn so far.
    // After the last key, Ctrl+C, only the final frame lies beyond that mark. `keys.at` throws if
    // `run` asks past the end, and the check on `next` confirms it stopped after Ctrl+C.
    const auto result = app_.run(terminal, [&](std::chrono::milliseconds) {
        drawn_before_quit = output.size();
        return std::expected<std::optional<termui::Event>, std::error_code>(keys.at(next++));
    });

    ASSERT_TRUE(result);
    EXPECT_EQ(next, keys.size());
    EXPECT_TRUE(app_.should_quit());
    ASSERT_EQ(started_.stops.size(), 1u);
    EXPECT_TRUE(started_.stops[0].stop_requested());
    EXPECT_TRUE(wizard()->cancelling());
    EXPECT_EQ(output.substr(0, drawn_before_quit).find("Cancelling…"), std::string::npos);
    EXPECT_NE(output.find("Cancelling…", drawn_before_quit), std::string::npos);
}

TEST_F(BuildWizardInApp, LeavingDiscardsTheWizardAndItsChannel) {
    start_build();
    started_.senders[0].send(builder::BuildComplete{.image_id = "abc"});
    app_.take_background_events();
    ASSERT_EQ(wizard()->step, BuildStep::Done);
    // Esc at Done drops the wizard along with its receiving end, so a later send on the old sender
    // returns false.
    press(kEsc);
    EXPECT_TRUE(std::holds_alternative<MainMenu>(app_.view()));
    EXPECT_FALSE(started_.senders[0].send(builder::Output{.line = "lost"}));
    // Enter from the menu builds a new wizard at Source, with no image id left over from the last
    // build.
    press(kEnter);
    EXPECT_EQ(wizard()->step, BuildStep::Source);
    EXPECT_FALSE(wizard()->image_id);
}

}  // namespace
}  // namespace kelvo::cli
