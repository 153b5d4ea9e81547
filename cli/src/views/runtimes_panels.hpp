#pragma once
// The two panels of the Runtimes view.

#include <cstddef>
#include <string_view>

#include "kelvo/builder/templates.hpp"
#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"

namespace kelvo::cli {

// Every template from the first, the row `selected` on blue; rows past the box are cut off.
void render_runtime_table(std::size_t selected, termui::Rect area, termui::Buffer& buffer);

// The template's description, detection files and generated Dockerfile, cut at the box.
void render_runtime_detail(const builder::RuntimeInfo& info, termui::Rect area,
                           termui::Buffer& buffer);

// FROM and RUN lines cyan, comments dark gray, the rest white; only the very start of the
// line counts, so indented continuation lines stay white.
termui::Style dockerfile_line_style(std::string_view line);

}  // namespace kelvo::cli
