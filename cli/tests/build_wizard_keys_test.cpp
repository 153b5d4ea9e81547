// The wizard's keys, step by step, and what the Configure rows store.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "build_wizard_fixture.hpp"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using termui::KeyEvent;

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The Configure state in one line: the step, the selected row, what is typed and the values.
std::string describe(const BuildWizard& wizard) {
    static constexpr const char* steps[] = {"Source", "Configure", "Review", "Build", "Done"};
    std::vector<std::string> args;
    for (const auto& [key, value] : wizard.build_args) {
        args.push_back(fmt::format("{:?}={:?}", key, value));
    }
    return fmt::format("{} field={} input={:?} tags={} args={{{}}} target={} format={}",
                       steps[static_cast<int>(wizard.step)], wizard.field, wizard.input,
                       wizard.tags, fmt::join(args, ","), wizard.target.value_or("-"),
                       wizard.format);
}

struct ConfigureCase {
    const char* name;
    std::vector<KeyEvent> keys;  // pressed from the Source row
    const char* expected;
};

const std::vector<KeyEvent> tab{kTab};
const std::vector<KeyEvent> tabs2{kTab, kTab};
const std::vector<KeyEvent> tabs3{kTab, kTab, kTab};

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
    const BuildWizard wizard(
        "ctx", [](BuildSettings, builder::EventSender) { return std::stop_source(); });
    EXPECT_EQ(describe(wizard), R"(Source field=0 input="" tags=[] args={} target=- format=oci)");
    EXPECT_EQ(wizard.picker.current_dir(), fs::path("ctx"));
}

class BuildWizardKeys : public WizardTest {};

TEST_F(BuildWizardKeys, ConfigureRowsCommitWhatWasTyped) {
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
    for (const auto& key : {ch(U'q'), kTab, kPageDown}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
    }
    EXPECT_EQ(wizard_.picker.selected(), 0u);
    press(kDown);
    press(ch(U'j'));
    press(ch(U'k'));
    EXPECT_EQ(wizard_.picker.selected(), 1u);  // "sub/"
    press(kEnter);
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root() / "sub");
    press(kBackspace);
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root());
    EXPECT_EQ(wizard_.step, BuildStep::Source);
    EXPECT_EQ(press(kEsc), ViewAction::BackToMenu);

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
    press_all({kTab, kTab, kTab});
    type("builder");
    press(kEnter);
    ASSERT_EQ(wizard_.step, BuildStep::Review);
    for (const auto& key : {ch(U'q'), kTab, kUp}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
    }
    EXPECT_EQ(wizard_.step, BuildStep::Review);
    EXPECT_EQ(press(kEsc), ViewAction::Stay);
    EXPECT_EQ(describe(wizard_),
              R"(Configure field=3 input="" tags=[] args={} target=builder format=oci)");
}

TEST_F(BuildWizardKeys, ReviewEnterStartsTheBuildWithCopiesOfTheSettings) {
    choose_dockerfile();
    press(kTab);
    type("web:1.0");
    press(kTab);
    type("V=1");
    press(kTab);
    type("final");
    press(kTab);
    type("docker");
    press(kEnter);
    EXPECT_EQ(press(kEnter), ViewAction::Stay);

    ASSERT_EQ(started_.settings.size(), 1u);
    EXPECT_EQ(started_.settings[0], (BuildSettings{.context = tree_.root(),
                                                   .source_file = tree_.root() / "Dockerfile",
                                                   .tags = {"web:1.0"},
                                                   .build_args = {{"V", "1"}},
                                                   .target = "final",
                                                   .format = "docker"}));
    EXPECT_EQ(wizard_.step, BuildStep::Build);
    EXPECT_EQ(wizard_.progress, builder::tui::BuildProgress{});
    ASSERT_TRUE(wizard_.events);
    // The build's sender reaches this wizard's receiver.
    send(builder::Output{.line = "hello"});
    wizard_.intake_events();
    EXPECT_EQ(wizard_.progress->output.size(), 1u);
}

TEST_F(BuildWizardKeys, BuildStepScrollsWithinTheOutput) {
    start_build();
    for (int i = 0; i < 25; ++i) {
        send(builder::Output{.line = fmt::format("line {}", i)});
    }
    wizard_.intake_events();
    const auto scroll_after = [&](const KeyEvent& key) {
        press(key);
        return wizard_.progress->scroll;
    };
    // Following the tail: 25 lines less the 10 the model keeps in view.
    EXPECT_EQ(wizard_.progress->scroll, 15u);
    EXPECT_EQ(scroll_after(kDown), 15u);
    EXPECT_EQ(scroll_after(ch(U'j')), 15u);
    EXPECT_EQ(scroll_after(kPageDown), 15u);
    EXPECT_EQ(scroll_after(kUp), 14u);
    EXPECT_EQ(scroll_after(ch(U'k')), 13u);
    EXPECT_EQ(scroll_after(kDown), 14u);
    // Before any frame a page is the rows the model keeps in view.
    EXPECT_EQ(scroll_after(kPageUp), 4u);
    EXPECT_EQ(scroll_after(kPageUp), 0u);
    EXPECT_EQ(scroll_after(kUp), 0u);
    EXPECT_EQ(scroll_after(kPageDown), 10u);
    EXPECT_EQ(scroll_after(kPageDown), 15u);

    // Drawn at 80×30 the output panel shows 12 lines: that is the page from then on.
    termui::Buffer buffer(termui::Rect{0, 0, 80, 30});
    wizard_.render(buffer.area(), buffer);
    EXPECT_EQ(scroll_after(kPageUp), 3u);
    EXPECT_EQ(scroll_after(kPageDown), 15u);
    EXPECT_EQ(wizard_.step, BuildStep::Build);
}

TEST_F(BuildWizardKeys, BuildStepDoesNotScrollShortOutput) {
    start_build();
    for (int i = 0; i < 10; ++i) {
        send(builder::Output{.line = "x"});
    }
    wizard_.intake_events();
    for (const auto& key : {kDown, kPageDown, kUp, kPageUp, kEnter, kTab}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
        EXPECT_EQ(wizard_.progress->scroll, 0u);
    }
    EXPECT_EQ(wizard_.step, BuildStep::Build);
}

// Cancelling only asks the build to stop: the build goes on being followed until it ends, and
// how it ends is what the Done step shows.
TEST_F(BuildWizardKeys, QAndEscAskTheBuildToStopAndItsEndingIsShown) {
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
    for (const auto& key : {ch(U'q'), kEsc}) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(ending.name);
            started_ = {};
            wizard_ = BuildWizard(tree_.root(), started_.starter());
            start_build();
            ASSERT_FALSE(wizard_.cancelling());
            EXPECT_EQ(press(key), ViewAction::Stay);
            EXPECT_TRUE(started_.stops.back().stop_requested());
            EXPECT_TRUE(wizard_.cancelling());
            // Pressed again, or the other way, it changes nothing and leaves nothing.
            for (const auto& again : {ch(U'q'), kEsc}) {
                EXPECT_EQ(press(again), ViewAction::Stay);
            }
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
            EXPECT_FALSE(wizard_.cancelling());
            EXPECT_EQ(wizard_.error, ending.error);
            EXPECT_EQ(wizard_.image_id, ending.image_id);
        }
    }
}

TEST_F(BuildWizardKeys, DoneEnterStartsAFreshWizardOnTheSameContext) {
    start_build({"web:1.0"}, {"A=1"});
    press(ch(U'q'));
    send(builder::BuildFailed{.error = "Build cancelled by user"});
    wizard_.intake_events();
    for (const auto& key : {kTab, kUp, ch(U'x')}) {
        EXPECT_EQ(press(key), ViewAction::Stay);
        EXPECT_EQ(wizard_.step, BuildStep::Done);
    }
    EXPECT_EQ(press(kEnter), ViewAction::Stay);
    EXPECT_EQ(describe(wizard_), R"(Source field=0 input="" tags=[] args={} target=- format=oci)");
    EXPECT_EQ(wizard_.context, tree_.root());
    EXPECT_EQ(wizard_.picker.current_dir(), tree_.root());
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
    EXPECT_EQ(press(kEsc), ViewAction::BackToMenu);
    EXPECT_EQ(press(ch(U'q')), ViewAction::BackToMenu);
}

}  // namespace
}  // namespace kelvo::cli
