#pragma once
// The Runtimes view: a read-only browser of the built-in runtime templates.

#include <cstddef>

#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "views/view_action.hpp"

namespace kelvo::cli {

struct RuntimesState {
    std::size_t selected = 0;  // row of the template table
    bool show_detail = false;

    bool operator==(const RuntimesState&) const = default;
};

// Up/k and Down/j move within the table, Enter opens or closes the detail panel, Esc goes
// back to the menu; other keys (q among them) do nothing.
ViewAction handle_runtimes_key(RuntimesState& state, const termui::KeyEvent& key);

void render_runtimes(const RuntimesState& state, termui::Rect area, termui::Buffer& buffer);

}  // namespace kelvo::cli
