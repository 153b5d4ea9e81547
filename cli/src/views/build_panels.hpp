#pragma once
// The content of the wizard's Source, Configure, Review and Done steps, each drawn into the
// area between the step indicator and the key hint.

#include <cstddef>
#include <string_view>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/text.hpp"
#include "views/build.hpp"
#include "widgets/wrapped_text.hpp"

namespace kelvo::cli {

void render_source_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);
void render_configure_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);
void render_review_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);

// The rows of a text that scrolls: all of them and those a frame showed.
struct ScrolledRows {
    std::size_t total = 0;
    std::size_t shown = 0;
};

// The error as the Done step shows it: red rows; often a tool's standard error, so its tabs
// and redraws show as a terminal would show them.
std::vector<termui::Line> error_lines(std::string_view error);

// After a failure, `error` (the wizard's, wrapped) wraps inside the box and, when it does not
// fit, shows from row `wizard.error_scroll`; gives the error's rows (none after a success).
ScrolledRows render_done_step(const BuildWizard& wizard, WrappedText* error, termui::Rect area,
                              termui::Buffer& buffer);

}  // namespace kelvo::cli
