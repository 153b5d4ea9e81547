// Key dispatch: global keys first, then the help overlay, then the active view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "temp_tree.hpp"
#include "views/help_overlay.hpp"

namespace kelvo::cli {
namespace {

using termui::Event;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;

// The App's state in a few words: "menu 2", "runtimes 3 detail", "validate", plus "help"
// and "quit" when those are set.
std::string describe(const App& app) {
    // The view variant is tested one alternative at a time; a view of any other alternative leaves
    // the text empty, so only the help and quit words would show. For example, the Runtimes view
    // on row 1 with its detail open reads "runtimes 1 detail".
    std::string text;
    if (const auto* menu = std::get_if<MainMenu>(&app.view())) {
        text = "menu " + std::to_string(menu->selected);
    } else if (const auto* runtimes = std::get_if<RuntimesState>(&app.view())) {
        text = "runtimes " + std::to_string(runtimes->selected);
        if (runtimes->show_detail) {
            text += " detail";
        }
    } else if (std::holds_alternative<ValidateState>(app.view())) {
        text = "validate";
    } else if (const auto* wizard = std::get_if<BuildWizard>(&app.view())) {
        // Only the Configure step adds "configure"; every other wizard step reads "build", which
        // is what opening the wizard from the menu expects.
        text = wizard->step == BuildStep::Configure ? "build configure" : "build";
    }
    // Help and quit are appended in that order after the view, so "menu 0 help quit" means Ctrl+C
    // quit while the overlay was still open.
    if (app.show_help()) {
        text += " help";
    }
    if (app.should_quit()) {
        text += " quit";
    }
    return text;
}

const Event up = KeyEvent::key(KeyCode::Up);
const Event down = KeyEvent::key(KeyCode::Down);
const Event enter = KeyEvent::key(KeyCode::Enter);
const Event esc = KeyEvent::key(KeyCode::Esc);
// The same character as plain c, which the cases check does not quit; only the Control modifier
// makes it the global quit key.
const Event ctrl_c = KeyEvent::character(U'c', KeyModifiers::Control);
const Event help = KeyEvent::character(U'?');

Event ch(char32_t c, KeyModifiers modifiers = KeyModifiers::None) {
    return KeyEvent::character(c, modifiers);
}

// Zero times gives an empty list, which means no events are sent.
std::vector<Event> repeat(const Event& event, std::size_t times) {
    return std::vector<Event>(times, event);
}

// Taking the left side by value means the shared open_runtimes prefix is copied, not changed, by
// each case that extends it.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// From entry 0, two Downs select entry 2 and Enter opens it. The menu order these cases rely on is
// Build Image, Validate, Runtimes, Quit.
const std::vector<Event> open_runtimes{down, down, enter};

struct Case {
    const char* name;
    std::vector<Event> events;
    std::string expected;
};

// Selections clamp rather than wrap. Four Downs from 0 stop at 3, and twelve Downs in Runtimes
// stop at row 7. While help is open, Enter, Down and q only close it, but Ctrl+C still quits.
const Case cases[] = {
    {"starts on the first entry", {}, "menu 0"},
    {"down stops at Quit", repeat(down, 4), "menu 3"},
    {"down past Quit stays", repeat(down, 7), "menu 3"},
    {"up at the top stays", {up}, "menu 0"},
    {"j and k move like the arrows", {ch(U'j'), ch(U'j'), ch(U'k')}, "menu 1"},
    {"modifiers are not looked at by views", {ch(U'j', KeyModifiers::Control)}, "menu 1"},
    {"other keys do nothing", {ch(U'x'), KeyEvent::key(KeyCode::Tab)}, "menu 0"},
    {"q quits", {ch(U'q')}, "menu 0 quit"},
    {"Esc quits", {esc}, "menu 0 quit"},
    {"Enter on Quit quits", repeat(down, 3) + std::vector{enter}, "menu 3 quit"},
    {"Enter on Build Image opens the wizard", {enter}, "build"},
    {"wizard: Esc at the first step returns to the menu", {enter, esc}, "menu 0"},
    {"Enter on Validate opens it", {down, enter}, "validate"},
    {"Enter on Runtimes opens it", open_runtimes, "runtimes 0"},
    {"? opens help", {help}, "menu 0 help"},
    {"? with modifiers opens help", {ch(U'?', KeyModifiers::Alt)}, "menu 0 help"},
    {"a second ? closes help", {help, help}, "menu 0"},
    {"Enter closes help without acting", {down, down, help, enter}, "menu 2"},
    {"Down closes help without moving", {help, down}, "menu 0"},
    {"q closes help without quitting", {help, ch(U'q')}, "menu 0"},
    {"Ctrl+C quits", {ctrl_c}, "menu 0 quit"},
    {"Ctrl+C quits with help open", {help, ctrl_c}, "menu 0 help quit"},
    {"Ctrl+C quits from a view", open_runtimes + std::vector{ctrl_c}, "runtimes 0 quit"},
    {"plain c does not quit", {ch(U'c')}, "menu 0"},
    {"runtimes: down moves", open_runtimes + std::vector{down, ch(U'j')}, "runtimes 2"},
    {"runtimes: down stops at the last row", open_runtimes + repeat(down, 12), "runtimes 7"},
    {"runtimes: up at the top stays", open_runtimes + std::vector{up}, "runtimes 0"},
    {"runtimes: Enter toggles the detail", open_runtimes + std::vector{down, enter},
     "runtimes 1 detail"},
    {"runtimes: Enter again closes it", open_runtimes + std::vector{enter, enter}, "runtimes 0"},
    {"runtimes: b builds with the selected template, starting at Configure",
     open_runtimes + std::vector{down, ch(U'b')}, "build configure"},
    {"runtimes: q does not leave", open_runtimes + std::vector{ch(U'q')}, "runtimes 0"},
    {"runtimes: Esc returns to the first entry", open_runtimes + std::vector{down, esc}, "menu 0"},
    {"? in a view opens help over it", open_runtimes + std::vector{help}, "runtimes 0 help"},
    {"validate: Esc returns to the first entry", {down, enter, esc}, "menu 0"},
    {"releases are ignored",
     {KeyEvent{.code = KeyCode::Down, .kind = termui::KeyEventKind::Release}},
     "menu 0"},
    {"repeats are ignored",
     {KeyEvent{.code = KeyCode::Down, .kind = termui::KeyEventKind::Repeat}},
     "menu 0"},
    {"mouse, focus and paste are ignored",
     {termui::MouseEvent{.kind = termui::MouseEventKind::ScrollDown}, termui::FocusLost{},
      termui::PasteEvent{.text = "q"}},
     "menu 0"},
};

// The build starter given to each App. It drops the event sender, so no build can report back.
std::stop_source no_build(BuildSettings, builder::EventSender) {
    return {};
}

TEST(AppKeys, Dispatch) {
    for (const Case& c : cases) {
        // Failures are labelled with the case name, since all the cases share one test.
        SCOPED_TRACE(c.name);
        // A fresh App for each case, so no selection, overlay or quit flag carries into the next
        // case.
        App app("ctx", no_build);
        for (const Event& event : c.events) {
            app.handle_event(event);
        }
        EXPECT_EQ(describe(app), c.expected);
    }
}

// In the wizard's text fields ? still toggles help and Ctrl+C still quits; the build's events
// are taken in only when the loop asks, before a frame.
TEST(AppKeys, GlobalKeysWinInTheBuildWizard) {
    // The directory holds a one-stage Dockerfile, so the wizard finds a build file there.
    testing::TempTree tree;
    tree.file("Dockerfile", "FROM scratch\n");
    std::optional<builder::EventSender> sender;
    // The sender is kept so the test can later play the build's side; returning a new stop_source
    // satisfies the starter's type.
    App app(tree.root(), [&](BuildSettings, builder::EventSender events) {
        sender = std::move(events);
        return std::stop_source();
    });
    const auto wizard = [&app]() -> const BuildWizard& {
        return std::get<BuildWizard>(app.view());
    };
    // Enter opens the wizard, then Down and Enter move it on. The ASSERT stops the test if that
    // did not reach Configure.
    for (const Event& event : {enter, down, enter}) {
        app.handle_event(event);
    }
    ASSERT_EQ(wizard().step, BuildStep::Configure);

    app.handle_event(help);
    EXPECT_TRUE(app.show_help());
    app.handle_event(help);
    app.handle_event(ch(U'x'));
    EXPECT_EQ(wizard().input, "x");

    // Two Enters leave Configure for Build, which calls the starter and fills the sender.
    app.handle_event(enter);
    app.handle_event(enter);
    ASSERT_EQ(wizard().step, BuildStep::Build);
    ASSERT_TRUE(sender);
    // Ctrl+C sets the quit flag even in the wizard, and the view stays on the Build step.
    app.handle_event(ctrl_c);
    EXPECT_TRUE(app.should_quit());

    // Sending alone changes nothing; the result is applied only when take_background_events is
    // called.
    sender->send(builder::BuildComplete{.image_id = "sha256:1234"});
    EXPECT_EQ(wizard().step, BuildStep::Build);
    app.take_background_events();
    EXPECT_EQ(wizard().step, BuildStep::Done);
    EXPECT_EQ(wizard().image_id, "sha256:1234");
}

// The overlay is drawn alone: nothing of the view shows around it.
TEST(AppRender, HelpOverlayReplacesTheView) {
    App app("ctx", no_build);
    const termui::Rect area{0, 0, 80, 24};
    termui::Buffer menu(area);
    // What a default menu draws on its own. A fresh App must draw exactly this, with no overlay.
    MainMenu{}.render(area, menu);
    termui::Buffer help(area);
    render_help_overlay(area, help);

    termui::Buffer drawn(area);
    app.render(area, drawn);
    EXPECT_EQ(drawn, menu);

    app.handle_key(KeyEvent::character(U'?'));
    // A new blank buffer, so that cells left from the menu frame cannot hide any view drawn around
    // the overlay.
    drawn = termui::Buffer(area);
    app.render(area, drawn);
    // Equal to the overlay drawn alone on a blank buffer, so none of the menu shows through.
    EXPECT_EQ(drawn, help);
}

}  // namespace
}  // namespace kelvo::cli
