/*
 * Creates the Validate view's state and routes its keys. While a result is shown, only Esc or q
 * act, and they clear it. Otherwise Esc returns to the menu, and the picker handles every other
 * key; a file it returns is validated at once.
 */
#include "views/validate.hpp"

#include <filesystem>
#include <system_error>

#include "keys.hpp"
#include "views/validate_file.hpp"

namespace kelvo::cli {

ValidateState make_validate_state() {
    std::error_code error;
    std::filesystem::path start = std::filesystem::current_path(error);
    if (error) {
        // current_path fails, for example, when the working directory has been removed. "." still
        // gives the picker somewhere to start.
        start = ".";
    }
    return ValidateState{.picker = FilePicker(std::move(start)), .result = std::nullopt};
}

ViewAction handle_validate_key(ValidateState& state, const termui::KeyEvent& key) {
    const bool esc = key.code == termui::KeyCode::Esc;
    if (state.result) {
        if (esc || is_char(key, U'q')) {
            state.result.reset();
        }
        return ViewAction::Stay;
    }
    if (esc) {
        return ViewAction::BackToMenu;
    }
    // The picker returns a path only when a file was chosen. Navigation keys return nothing.
    if (auto chosen = state.picker.handle_key(key)) {
        state.result = validate_file(*chosen);
    }
    return ViewAction::Stay;
}

}  // namespace kelvo::cli
