#pragma once
// The content of the wizard's Source, Configure, Review and Done steps, each drawn into the
// area between the step indicator and the key hint.

#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "views/build.hpp"

namespace kelvo::cli {

void render_source_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);
void render_configure_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);
void render_review_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);
void render_done_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer);

}  // namespace kelvo::cli
