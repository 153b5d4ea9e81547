// The loop's rule for drawing: only when the screen may show something new.

#include "redraw.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "app.hpp"
#include "temp_tree.hpp"

namespace kelvo::cli {
namespace {

using namespace std::chrono_literals;
using termui::Size;

TEST(Redraw, DueOnlyAfterAChangeANewSizeOrAnotherSecond) {
    constexpr Size kDrawn{200, 60};
    struct Case {
        const char* what;
        Redraw::ClockShown drawn_clock;
        bool changed;
        Size size;
        Redraw::ClockShown clock;
        bool due;
    };
    // Each case first draws a 200x60 frame with drawn_clock, may mark a change, and then asks
    // whether the given size and clock need a frame. A clock that appears or goes away counts as a
    // change; 3s to 3s does not.
    const Case cases[] = {
        {"idle", std::nullopt, false, kDrawn, std::nullopt, false},
        {"input or an event", std::nullopt, true, kDrawn, std::nullopt, true},
        {"a resize", std::nullopt, false, Size{200, 59}, std::nullopt, true},
        {"the clock within its second", 3s, false, kDrawn, 3s, false},
        {"the clock's next second", 3s, false, kDrawn, 4s, true},
        {"a clock appears", std::nullopt, false, kDrawn, 0s, true},
        {"the clock goes", 3s, false, kDrawn, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // A fresh Redraw for each case, so no case inherits a pending change or a drawn state.
        Redraw redraw;
        redraw.drawn(kDrawn, c.drawn_clock);
        if (c.changed) {
            redraw.changed();
        }
        EXPECT_EQ(redraw.due(c.size, c.clock), c.due) << c.what;
    }
}

TEST(Redraw, TheFirstFrameIsDueAndDrawingSettlesAChange) {
    Redraw redraw;
    // A new Redraw is due even for a zero size, because nothing has been drawn yet.
    EXPECT_TRUE(redraw.due(Size{}, std::nullopt));
    redraw.drawn(Size{80, 24}, std::nullopt);
    redraw.changed();
    // Drawing again after changed() settles the change, so the same size and clock are no longer
    // due.
    redraw.drawn(Size{80, 24}, std::nullopt);
    EXPECT_FALSE(redraw.due(Size{80, 24}, std::nullopt));
}

// The clock ticks the screen only while a build runs in view: not on the menu, not under the
// help overlay, not once the build has ended.
TEST(AppClock, ShowsWholeSecondsOnlyWhileABuildRunsInView) {
    testing::TempTree tree;
    tree.file("Dockerfile", "FROM scratch\n");
    std::optional<builder::EventSender> sender;
    // The build starter keeps the event sender, so the test can push builder events itself, and it
    // returns a plain stop_source.
    App app(tree.root(), [&](BuildSettings, builder::EventSender events) {
        sender = std::move(events);
        return std::stop_source();
    });
    const auto start = builder::tui::Clock::now();
    EXPECT_EQ(app.clock_shown(start), std::nullopt);

    const termui::Event enter = termui::KeyEvent::key(termui::KeyCode::Enter);
    // From the menu the keys are Enter, Down, then Enter three times; the next assert expects this
    // to leave the wizard on its Build step.
    for (const termui::Event& event :
         {enter, termui::Event(termui::KeyEvent::key(termui::KeyCode::Down)), enter, enter,
          enter}) {
        app.handle_event(event);
    }
    ASSERT_EQ(std::get<BuildWizard>(app.view()).step, BuildStep::Build);
    ASSERT_TRUE(sender);
    // Before the first event the build has no time yet.
    EXPECT_EQ(app.clock_shown(start), std::nullopt);

    sender->send(builder::StageStarted{.index = 0, .name = std::nullopt, .base_image = "scratch"});
    // The first call takes the queued StageStarted and reports a change; the second finds nothing
    // left.
    EXPECT_TRUE(app.take_background_events());
    EXPECT_FALSE(app.take_background_events());
    // The clock counts from the time the progress recorded for the first event, not from the
    // test's own start.
    const auto started = *std::get<BuildWizard>(app.view()).progress->started;
    // At 2.7 seconds after the start the clock shows 2s, so it counts whole seconds and rounds
    // down.
    EXPECT_EQ(app.clock_shown(started + 2700ms), 2s);

    // '?' opens the help overlay, which hides the clock; the second '?' closes it again before the
    // build ends.
    app.handle_key(termui::KeyEvent::character(U'?'));
    EXPECT_EQ(app.clock_shown(started + 2700ms), std::nullopt);
    app.handle_key(termui::KeyEvent::character(U'?'));

    sender->send(builder::BuildComplete{.image_id = "sha256:1234"});
    EXPECT_TRUE(app.take_background_events());
    // After BuildComplete the clock is gone, even though time still passes.
    EXPECT_EQ(app.clock_shown(started + 5s), std::nullopt);
}

}  // namespace
}  // namespace kelvo::cli
