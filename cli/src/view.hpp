#pragma once
// The view on screen, with its state.
//
// Every view has one shape: its state, `handle_key`, which returns a ViewAction, and a const
// `render`. A view joins the program by adding its state type to `View` and the action that
// opens it to App::apply. A view that follows background work, as the build wizard follows
// its build's event channel, also has a case in App::take_background_events, which runs
// before every frame.

#include <variant>

#include "views/build_wizard.hpp"
#include "views/main_menu_view.hpp"
#include "views/runtimes_view.hpp"
#include "views/validate_view.hpp"

namespace kelvo::cli {

using View = std::variant<MainMenu, BuildWizard, ValidateState, RuntimesState>;

}  // namespace kelvo::cli
