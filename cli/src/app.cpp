/*
 * Runs the interface loop. Each pass first takes in background events (the build wizard's events
 * and the buildah check's answer). It draws when the redraw tracker finds it due for the terminal
 * size and the shown clock. It returns once a quit is set, and otherwise waits for one input
 * event. Keys go first to quit and help handling, then to the current view in the view_ variant.
 * The view answers with a ViewAction, which apply turns into a view change. The help overlay
 * replaces the view's drawing, and colours are stripped afterwards when they are switched off.
 */
#include "app.hpp"

#include <kelvo/platform/log.hpp>
#include <utility>

#include "keys.hpp"
#include "no_color.hpp"
#include "views/help_overlay.hpp"

namespace kelvo::cli {
namespace {

constexpr std::string_view kLogTarget = "kelvo_cli::app";

bool is_ctrl_c(const termui::KeyEvent& key) {
    // Ctrl+C reaches the loop as a key event and is checked before any view sees the key.
    return is_char(key, U'c') && contains(key.modifiers, termui::KeyModifiers::Control);
}

}  // namespace

App::App(std::filesystem::path context, BuildStarter start_build)
    : context_(std::move(context)), start_build_(std::move(start_build)) {}

std::expected<void, ShellError> App::run(termui::Terminal& terminal, const EventSource& events) {
    for (;;) {
        // Background results are taken before drawing, so the frame shows them.
        if (take_background_events()) {
            redraw_.changed();
        }
        const auto size = terminal.size();
        if (!size) {
            return std::unexpected(ShellError::from("cannot draw on the terminal", size.error()));
        }
        // The clock is whole seconds of build time, or none, so a running build can call for a
        // frame each time the second changes.
        if (const auto clock = clock_shown(builder::tui::Clock::now()); redraw_.due(*size, clock)) {
            const auto drawn =
                terminal.draw([this](termui::Buffer& buffer) { render(buffer.area(), buffer); });
            if (!drawn) {
                return std::unexpected(
                    ShellError::from("cannot draw on the terminal", drawn.error()));
            }
            // The size is read after drawing and recorded with the clock, so the next due check
            // compares with what is on screen.
            const termui::Rect& area = terminal.area();
            redraw_.drawn(termui::Size{area.width, area.height}, clock);
        }
        // Checked after drawing, so the state set by quit is drawn once before the loop returns.
        if (should_quit_) {
            return {};
        }
        // A shorter wait while background work is pending lets its events be taken in soon.
        const auto event = events(background_pending() ? input_wait : idle_wait);
        if (!event) {
            return std::unexpected(ShellError::from("cannot read terminal input", event.error()));
        }
        // An empty event means the wait ran out. The event source may call quit itself after
        // reading an event, and that event is then dropped.
        if (*event && !should_quit_) {
            handle_event(**event);
            redraw_.changed();
        }
    }
}

void App::quit() {
    should_quit_ = true;
    redraw_.changed();
    // Leaving from the wizard also cancels its build.
    if (auto* wizard = std::get_if<BuildWizard>(&view_)) {
        wizard->cancel_build();
    }
}

void App::handle_event(const termui::Event& event) {
    const auto* key = std::get_if<termui::KeyEvent>(&event);
    // Only presses are handled, so a key's release and other kinds do nothing.
    if (key != nullptr && key->kind == termui::KeyEventKind::Press) {
        handle_key(*key);
    }
    const auto* mouse = std::get_if<termui::MouseEvent>(&event);
    auto* wizard = std::get_if<BuildWizard>(&view_);
    // Mouse events go only to the wizard, and not while help is shown.
    if (mouse != nullptr && wizard != nullptr && !show_help_) {
        wizard->handle_mouse(*mouse);
    }
}

void App::handle_key(const termui::KeyEvent& key) {
    if (is_ctrl_c(key)) {
        quit();
        return;
    }
    // A text field takes `?` as text; help is one key away everywhere else.
    const auto* wizard = std::get_if<BuildWizard>(&view_);
    const bool typed = !show_help_ && wizard != nullptr && wizard->takes_text();
    // `?` toggles help unless a text field has the focus. While help is open, `?` closes it even
    // there, because `typed` is false.
    if (is_char(key, U'?') && !typed) {
        show_help_ = !show_help_;
        return;
    }
    // Any other key while help is shown only closes it and is not passed to the view.
    if (show_help_) {
        show_help_ = false;
        return;
    }
    apply(std::visit([&](auto& view) { return view.handle_key(key); }, view_));
}

void App::render(const termui::Rect& area, termui::Buffer& buffer) const {
    if (show_help_) {
        render_help_overlay(area, buffer);
    } else {
        std::visit([&](const auto& view) { view.render(area, buffer); }, view_);
    }
    // Runs after the view or help has drawn, so every cell loses its colours.
    if (!colours_) {
        drop_colours(buffer);
    }
}

// Returns true when anything arrived. Once the buildah answer is in, or the sender is gone, the
// receiver is dropped and not polled again. A lost check leaves buildah_ as it was. The menu gets
// buildah_ on every pass, so a menu made before the answer arrived still shows it.
bool App::take_background_events() {
    bool arrived = false;
    if (auto* wizard = std::get_if<BuildWizard>(&view_)) {
        arrived = wizard->intake_events();
    }
    if (buildah_check_) {
        if (auto status = buildah_check_->try_recv()) {
            buildah_ = std::move(*status);
            buildah_check_.reset();
            arrived = true;
            platform::log::debug(kLogTarget, "buildah status: {}", buildah_.text);
        } else if (status.error() == platform::RecvError::Disconnected) {
            buildah_check_.reset();
        }
    }
    if (auto* menu = std::get_if<MainMenu>(&view_)) {
        menu->buildah = buildah_;
    }
    return arrived;
}

bool App::background_pending() const {
    const auto* wizard = std::get_if<BuildWizard>(&view_);
    // Pending while the buildah check is open, or while the wizard is at its Build step and has an
    // event receiver.
    return buildah_check_ ||
           (wizard != nullptr && wizard->step == BuildStep::Build && wizard->events);
}

Redraw::ClockShown App::clock_shown(builder::tui::Clock::time_point now) const {
    const auto* wizard = std::get_if<BuildWizard>(&view_);
    // No clock while help covers the view, or outside a started, unfinished build in the wizard's
    // Build step.
    if (show_help_ || wizard == nullptr || wizard->step != BuildStep::Build || !wizard->progress ||
        !wizard->progress->started || wizard->progress->complete) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(wizard->progress->elapsed(now));
}

void App::follow_buildah_check(platform::Receiver<BuildahStatus> check) {
    buildah_check_ = std::move(check);
}

void App::apply(const ViewAction& action) {
    switch (action.kind) {
        case ViewAction::Kind::Stay:
            return;
        case ViewAction::Kind::BackToMenu:
            // Going back to the menu always starts at the first entry and carries the buildah
            // answer already known.
            view_ = MainMenu{.selected = 0, .buildah = buildah_};
            platform::log::debug(kLogTarget, "back to the main menu");
            return;
        case ViewAction::Kind::OpenBuild:
            view_.emplace<BuildWizard>(context_, start_build_);
            platform::log::debug(kLogTarget, "opened the build wizard");
            return;
        case ViewAction::Kind::OpenValidate:
            view_ = make_validate_state(context_);
            platform::log::debug(kLogTarget, "opened the Validate view");
            return;
        case ViewAction::Kind::OpenRuntimes:
            view_ = RuntimesState{.context = context_};
            platform::log::debug(kLogTarget, "opened the runtime templates");
            return;
        case ViewAction::Kind::StartBuildFromTemplate:
            view_ = BuildWizard::for_template(context_, action.runtime, start_build_);
            platform::log::debug(kLogTarget, "opened the build wizard with the {} template",
                                 builder::runtime_info(action.runtime).name);
            return;
        case ViewAction::Kind::Quit:
            quit();
            return;
    }
}

}  // namespace kelvo::cli
