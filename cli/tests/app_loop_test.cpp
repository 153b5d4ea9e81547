// The loop: a frame before the first wait and after whatever changed, one event at a time,
// errors end it.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "app.hpp"
#include "termui/event_reader.hpp"

namespace kelvo::cli {
namespace {

using std::chrono::milliseconds;
using termui::KeyCode;
using termui::KeyEvent;

using Polled = std::expected<std::optional<termui::Event>, std::error_code>;

// Hands out the scripted results in order and records each wait it was asked for, with the
// bytes drawn so far, so a test can see that a frame came before every wait.
struct ScriptedInput {
    ScriptedInput(const std::string& drawn, std::deque<Polled> script = {})
        : script(std::move(script)), drawn(&drawn) {}

    std::deque<Polled> script;
    const std::string* drawn;
    std::vector<milliseconds> waits;
    std::vector<std::size_t> drawn_before_wait;

    EventSource source() {
        return [this](milliseconds timeout) -> Polled {
            waits.push_back(timeout);
            drawn_before_wait.push_back(drawn->size());
            if (script.empty()) {
                ADD_FAILURE() << "the loop asked for input after the script ended";
                return KeyEvent::character(U'c', termui::KeyModifiers::Control);
            }
            Polled next = std::move(script.front());
            script.pop_front();
            return next;
        };
    }
};

class AppLoop : public ::testing::Test {
  protected:
    termui::Terminal terminal_with_size(std::expected<termui::Size, std::error_code> size) {
        return termui::Terminal(termui::string_output(output_), [size] { return size; });
    }

    std::string output_;
    App app_{"ctx", [](BuildSettings, builder::EventSender) { return std::stop_source(); }};
};

TEST_F(AppLoop, DrawsBeforeTheFirstWaitAndAfterAKeyAndStopsRightAfterQuit) {
    auto terminal = terminal_with_size(termui::Size{80, 24});
    ScriptedInput input(output_, {std::nullopt, KeyEvent::key(KeyCode::Down), std::nullopt,
                                  KeyEvent::character(U'q')});

    ASSERT_TRUE(app_.run(terminal, input.source()));

    EXPECT_TRUE(input.script.empty());
    EXPECT_EQ(input.waits, std::vector<milliseconds>(4, App::idle_wait));
    EXPECT_GT(input.drawn_before_wait.front(), 0u);
    EXPECT_NE(output_.find("Build Image"), std::string::npos);
    // The move to the second entry reached the screen before the last wait.
    EXPECT_GT(input.drawn_before_wait[2], input.drawn_before_wait[1]);
}

// The loop reads the size once a turn to see a resize, and once more for each frame it draws.
TEST_F(AppLoop, DrawsOnlyAfterInputOrANewSize) {
    termui::Size size{80, 24};
    int size_reads = 0;
    termui::Terminal terminal(termui::string_output(output_), [&]() {
        ++size_reads;
        return std::expected<termui::Size, std::error_code>(size);
    });
    std::deque<Polled> script{std::nullopt, std::nullopt, std::nullopt,
                              KeyEvent::key(KeyCode::Down), KeyEvent::character(U'q')};
    std::vector<int> frames_before_wait;
    const auto result = app_.run(terminal, [&](milliseconds) -> Polled {
        const int turns = static_cast<int>(frames_before_wait.size()) + 1;
        frames_before_wait.push_back(size_reads - turns);
        if (frames_before_wait.size() == 3) {
            size = termui::Size{100, 30};
        }
        Polled next = std::move(script.front());
        script.pop_front();
        return next;
    });

    ASSERT_TRUE(result);
    EXPECT_EQ(frames_before_wait, (std::vector<int>{1, 1, 1, 2, 3}));
    // Quitting drew the last frame.
    EXPECT_EQ(size_reads, 6 + 4);
}

// Background work reports only when the loop looks, so it looks often while some may come.
TEST_F(AppLoop, WaitsBrieflyOnlyWhileBackgroundWorkMayReport) {
    auto terminal = terminal_with_size(termui::Size{80, 24});
    auto [sender, receiver] = platform::make_channel<BuildahStatus>();
    app_.follow_buildah_check(std::move(receiver));
    std::vector<milliseconds> waits;
    const auto result = app_.run(terminal, [&](milliseconds timeout) -> Polled {
        waits.push_back(timeout);
        if (waits.size() == 1) {
            sender.send(BuildahStatus{.state = BuildahStatus::State::Found, .text = "buildah"});
            return std::nullopt;
        }
        return KeyEvent::character(U'q');
    });

    ASSERT_TRUE(result);
    EXPECT_EQ(waits, (std::vector<milliseconds>{App::input_wait, App::idle_wait}));
}

// As a signal does: the quit comes from outside while the loop waits for input.
TEST_F(AppLoop, AQuitFromOutsideEndsTheLoopAndDropsTheEventThatCameWithIt) {
    auto terminal = terminal_with_size(termui::Size{80, 24});
    int waits = 0;
    const auto result = app_.run(terminal, [&](milliseconds) -> Polled {
        ++waits;
        app_.quit();
        return KeyEvent::key(KeyCode::Down);
    });

    ASSERT_TRUE(result);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(std::get<MainMenu>(app_.view()).selected, 0u);
}

TEST_F(AppLoop, InputErrorEndsTheLoop) {
    auto terminal = terminal_with_size(termui::Size{80, 24});
    ScriptedInput input(
        output_, {KeyEvent::key(KeyCode::Down), std::unexpected(termui::input_closed_error())});

    const auto result = app_.run(terminal, input.source());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              (ShellError{"cannot read terminal input", {"terminal input closed"}}));
}

TEST_F(AppLoop, DrawingErrorEndsTheLoopBeforeAnyInput) {
    auto terminal =
        terminal_with_size(std::unexpected(std::error_code(EIO, std::system_category())));
    ScriptedInput input(output_);

    const auto result = app_.run(terminal, input.source());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              (ShellError{"cannot draw on the terminal", {"Input/output error (os error 5)"}}));
    EXPECT_TRUE(input.waits.empty());
}

TEST(ErrorReport, MessageThenCauses) {
    EXPECT_EQ(format_error_report(ShellError{"cannot read terminal input", {}}),
              "Error: cannot read terminal input\n");
    EXPECT_EQ(format_error_report(ShellError{"cannot leave raw mode", {"a", "b"}}),
              "Error: cannot leave raw mode\n\nCaused by:\n    a\n    b\n");
}

}  // namespace
}  // namespace kelvo::cli
