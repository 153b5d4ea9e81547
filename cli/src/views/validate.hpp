#pragma once
// The Validate view: pick a Dockerfile or KImagefile and see whether it parses.

#include <optional>

#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "views/validate_result.hpp"
#include "views/view_action.hpp"
#include "widgets/file_picker.hpp"

namespace kelvo::cli {

struct ValidateState {
    FilePicker picker;
    // Shown instead of the picker until Esc or q.
    std::optional<ValidationResult> result;
};

// The picker at the process's working directory (or "." when that is unknown), no result.
ValidateState make_validate_state();

// Without a result: navigation keys go to the picker and a chosen file is validated at
// once; Esc goes back to the menu. With a result: Esc or q clear it, back to the picker as
// it was.
ViewAction handle_validate_key(ValidateState& state, const termui::KeyEvent& key);

void render_validate(const ValidateState& state, termui::Rect area, termui::Buffer& buffer);

}  // namespace kelvo::cli
