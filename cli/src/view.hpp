#pragma once
// The view on screen, with its state.
//
// A view joins the program by adding its state type to `View`, a case to each visitor in
// app.cpp (its key handler, which returns a ViewAction, and its renderer), and the main menu
// action that opens it in App::open. A view that follows background work, as the build
// wizard follows its build's event channel, also has a case in App::take_background_events,
// which runs before every frame.

#include <variant>

#include "views/build_wizard.hpp"
#include "views/main_menu.hpp"
#include "views/runtimes.hpp"
#include "views/validate.hpp"

namespace kelvo::cli {

using View = std::variant<MainMenu, BuildWizard, ValidateState, RuntimesState>;

}  // namespace kelvo::cli
