#pragma once
// The interactive program: the active view, the help overlay and the loop that draws frames
// and hands key presses to them.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "buildah_status.hpp"
#include "kelvo/builder/tui/build_progress.hpp"
#include "kelvo/platform/channel.hpp"
#include "redraw.hpp"
#include "shell_error.hpp"
#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "termui/terminal.hpp"
#include "view.hpp"
#include "views/build_task.hpp"

namespace kelvo::cli {

// The next terminal event, waiting at most the given time; nothing when none came.
using EventSource = std::function<std::expected<std::optional<termui::Event>, std::error_code>(
    std::chrono::milliseconds)>;

class App {
  public:
    // How long the loop waits for input while background work may report, which bounds how
    // late build progress shows up.
    static constexpr std::chrono::milliseconds input_wait{50};
    // How long it waits while nothing but input can change the screen. A resize cuts the wait
    // short (install_resize_signal); this bounds only one that comes just before the wait.
    static constexpr std::chrono::milliseconds idle_wait{1000};

    // Starts at the main menu with its first entry selected. The build wizard starts from
    // `context` and hands its builds to `start_build`.
    App(std::filesystem::path context, BuildStarter start_build);

    // Until the user quits: take background events, draw a frame if anything changed (see
    // Redraw), wait for input, handle it. Quitting draws one frame more, so that what quitting
    // changed shows while the program waits for its builds. The first error of drawing or of
    // reading input ends the loop.
    std::expected<void, ShellError> run(termui::Terminal& terminal, const EventSource& events);

    // Ends the loop after its next frame; a build the wizard follows is asked to stop. An
    // event that came in with the quit is not handled.
    void quit();

    // Key presses go on to `handle_key`; every other event (mouse, focus, paste, key repeat
    // and release) is ignored.
    void handle_event(const termui::Event& event);
    // Ctrl+C quits from anywhere and ? toggles the help overlay; while help is showing, any
    // other key only closes it; otherwise the active view gets the key.
    void handle_key(const termui::KeyEvent& key);
    // The help overlay alone while it is showing, else the active view.
    void render(const termui::Rect& area, termui::Buffer& buffer) const;
    // Lets the active view take in what its background work reported since the last frame,
    // and the main menu the answer of the buildah check; true when anything arrived.
    bool take_background_events();
    // True while background work may still report: a build being followed, the buildah
    // check under way.
    [[nodiscard]] bool background_pending() const;
    // The running clock of a build in view, as the screen would show it at `now`.
    [[nodiscard]] Redraw::ClockShown clock_shown(builder::tui::Clock::time_point now) const;

    // The main menu shows the status `check` delivers, once it is there.
    void follow_buildah_check(platform::Receiver<BuildahStatus> check);
    // Without colours every frame keeps its bold and reverse, and backgrounds become reverse
    // video, so that the selection stays visible (NO_COLOR).
    void use_colours(bool colours) { colours_ = colours; }

    [[nodiscard]] const View& view() const { return view_; }
    [[nodiscard]] const std::filesystem::path& context() const { return context_; }
    [[nodiscard]] bool should_quit() const { return should_quit_; }
    [[nodiscard]] bool show_help() const { return show_help_; }

  private:
    void apply(const ViewAction& action);

    View view_;
    std::filesystem::path context_;
    BuildStarter start_build_;
    bool should_quit_ = false;
    bool show_help_ = false;
    bool colours_ = true;
    BuildahStatus buildah_;
    Redraw redraw_;
    std::optional<platform::Receiver<BuildahStatus>> buildah_check_;
};

}  // namespace kelvo::cli
