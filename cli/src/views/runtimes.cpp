/*
 * Turns a key on the Runtimes view into a move of the selected row, a toggle of the detail panel,
 * or a return to the menu.
 */
#include "views/runtimes.hpp"

#include "kelvo/builder/templates.hpp"
#include "keys.hpp"

namespace kelvo::cli {

ViewAction handle_runtimes_key(RuntimesState& state, const termui::KeyEvent& key) {
    if (is_up(key) && state.selected > 0) {
        --state.selected;
    } else if (is_down(key) && state.selected + 1 < builder::list_runtimes().size()) {
        ++state.selected;
    } else if (key.code == termui::KeyCode::Enter) {
        state.show_detail = !state.show_detail;
    } else if (key.code == termui::KeyCode::Esc) {
        return ViewAction::BackToMenu;
    }
    return ViewAction::Stay;
}

}  // namespace kelvo::cli
