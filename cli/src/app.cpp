#include "app.hpp"

#include <kelvo/platform/log.hpp>
#include <utility>

#include "keys.hpp"
#include "views/help_overlay.hpp"

namespace kelvo::cli {
namespace {

constexpr std::string_view log_target = "kelvo_cli::app";

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

bool is_ctrl_c(const termui::KeyEvent& key) {
    return is_char(key, U'c') && contains(key.modifiers, termui::KeyModifiers::Control);
}

}  // namespace

App::App(std::filesystem::path context, BuildStarter start_build)
    : context_(std::move(context)), start_build_(std::move(start_build)) {}

std::expected<void, ShellError> App::run(termui::Terminal& terminal, const EventSource& events) {
    for (;;) {
        take_background_events();
        const auto drawn =
            terminal.draw([this](termui::Buffer& buffer) { render(buffer.area(), buffer); });
        if (!drawn) {
            return std::unexpected(ShellError::from("cannot draw on the terminal", drawn.error()));
        }
        if (should_quit_) {
            return {};
        }
        const auto event = events(input_wait);
        if (!event) {
            return std::unexpected(ShellError::from("cannot read terminal input", event.error()));
        }
        if (*event && !should_quit_) {
            handle_event(**event);
        }
    }
}

void App::quit() {
    should_quit_ = true;
    if (auto* wizard = std::get_if<BuildWizard>(&view_)) {
        wizard->cancel_build();
    }
}

void App::handle_event(const termui::Event& event) {
    const auto* key = std::get_if<termui::KeyEvent>(&event);
    if (key != nullptr && key->kind == termui::KeyEventKind::Press) {
        handle_key(*key);
    }
    const auto* mouse = std::get_if<termui::MouseEvent>(&event);
    auto* wizard = std::get_if<BuildWizard>(&view_);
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
    if (is_char(key, U'?') && !typed) {
        show_help_ = !show_help_;
        return;
    }
    if (show_help_) {
        show_help_ = false;
        return;
    }
    if (auto* menu = std::get_if<MainMenu>(&view_)) {
        open(handle_main_menu_key(*menu, key));
        return;
    }
    const ViewAction action =
        std::visit(Overloaded{
                       // Answered above: the menu opens views rather than leaving one.
                       [](MainMenu&) { return ViewAction::Stay; },
                       [&](BuildWizard& wizard) { return wizard.handle_key(key); },
                       [&](ValidateState& state) { return handle_validate_key(state, key); },
                       [&](RuntimesState& state) { return handle_runtimes_key(state, key); },
                   },
                   view_);
    if (action == ViewAction::BackToMenu) {
        view_ = MainMenu{};
        platform::log::debug(log_target, "back to the main menu");
    }
}

void App::render(const termui::Rect& area, termui::Buffer& buffer) const {
    if (show_help_) {
        render_help_overlay(area, buffer);
        return;
    }
    std::visit(Overloaded{
                   [&](const MainMenu& menu) { render_main_menu(menu, area, buffer); },
                   [&](const BuildWizard& wizard) { wizard.render(area, buffer); },
                   [&](const ValidateState& state) { render_validate(state, area, buffer); },
                   [&](const RuntimesState& state) { render_runtimes(state, area, buffer); },
               },
               view_);
}

void App::take_background_events() {
    if (auto* wizard = std::get_if<BuildWizard>(&view_)) {
        wizard->intake_events();
    }
}

void App::open(MenuAction action) {
    switch (action) {
        case MenuAction::Stay:
            return;
        case MenuAction::OpenBuild:
            view_.emplace<BuildWizard>(context_, start_build_);
            platform::log::debug(log_target, "opened the build wizard");
            return;
        case MenuAction::OpenValidate:
            view_ = make_validate_state();
            platform::log::debug(log_target, "opened the Validate view");
            return;
        case MenuAction::OpenRuntimes:
            view_ = RuntimesState{};
            platform::log::debug(log_target, "opened the runtime templates");
            return;
        case MenuAction::Quit:
            quit();
            return;
    }
}

}  // namespace kelvo::cli
