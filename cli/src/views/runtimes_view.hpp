#pragma once
// The Runtimes view: the built-in runtime templates in a table, the selected one's detail
// beside it, and two ways to use one: build it, or write it into the context as a Dockerfile.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kelvo/builder/templates.hpp"
#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "views/view_action.hpp"

namespace kelvo::cli {

// What writing a template's Dockerfile came to.
struct WriteNotice {
    bool written = false;
    std::string text;

    bool operator==(const WriteNotice&) const = default;
};

struct RuntimesState {
    // Where `w` writes the template's Dockerfile.
    std::filesystem::path context{};
    std::size_t selected = 0;  // row of the template table
    bool show_detail = false;
    // The first row of the wrapped detail panel to show; drawing stops at the last page.
    std::size_t detail_scroll = 0;
    // The outcome of the last `w`, shown until the next key.
    std::optional<WriteNotice> notice{};

    // Up/k and Down/j move within the table, Enter opens or closes the detail panel, PgUp and
    // PgDn scroll it, b builds the selected template, w writes it as the context's Dockerfile,
    // Esc goes back to the menu; other keys (q among them) do nothing.
    ViewAction handle_key(const termui::KeyEvent& key);

    void render(termui::Rect area, termui::Buffer& buffer) const;

    // The detail panel's rows, wrapped, and how many showed, in the last frame drawn; PgUp and
    // PgDn move by that page.
    mutable std::size_t detail_rows = 0;
    mutable std::size_t detail_page = 0;
};

// Creates `context`/Dockerfile with the template's text; a file already there is left alone.
WriteNotice write_template_dockerfile(const std::filesystem::path& context,
                                      builder::Runtime runtime);

// FROM and RUN lines cyan, comments dark gray, the rest white; only the very start of the
// line counts, so indented continuation lines stay white.
termui::Style dockerfile_line_style(std::string_view line);

}  // namespace kelvo::cli
