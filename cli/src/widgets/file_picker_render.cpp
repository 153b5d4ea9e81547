/*
 * Draws the FilePicker as a titled blue box. The current directory sits on its first inner row,
 * and below it is the window of entries from window_start on, each styled by entry_style. This is
 * the only place that sets list_rows_. handle_key later reads that height to move the selection by
 * the window the user actually saw.
 */
#include <fmt/format.h>

#include "kelvo/platform/utf8.hpp"
#include "termui/block.hpp"
#include "widgets/build_file_name.hpp"
#include "widgets/file_picker.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Modifier;
using termui::Style;

constexpr Style kSelected{.fg = Color::White, .bg = Color::Blue, .add_modifier = Modifier::Bold};
constexpr Style kDirectory{.fg = Color::Cyan};
constexpr Style kBuildFile{.fg = Color::Yellow};
constexpr Style kFile{.fg = Color::White};
constexpr Style kNote{.fg = Color::DarkGray};

// Selection wins over type: the selected row is highlighted whether it is a directory or a file.
// Build file names turn yellow only among files.
Style entry_style(const FileEntry& entry, bool selected) {
    if (selected) {
        return kSelected;
    }
    if (entry.is_dir) {
        return kDirectory;
    }
    return is_build_file_name(entry.name) ? kBuildFile : kFile;
}

}  // namespace

void FilePicker::render(termui::Rect area, termui::Buffer& buffer, std::string_view title) const {
    const auto block = termui::Block()
                           .title(termui::Line(fmt::format(" {} ", title)))
                           .border_style(Style{.fg = Color::Blue});
    block.render(area, buffer);
    const termui::Rect inner = block.inner(area);
    // With fewer than two inner rows there is no room for both the directory line and a list row.
    // Nothing inside is drawn, and list_rows_ keeps its earlier value.
    if (inner.height < 2) {
        return;
    }
    buffer.set_stringn(inner.x, inner.y, platform::path_to_display(current_dir_), inner.width,
                       Style{.fg = Color::DarkGray, .add_modifier = Modifier::Italic});

    const auto list_y = static_cast<std::uint16_t>(inner.y + 1);
    // An inner height of 12 leaves 11 list rows below the directory line.
    const std::size_t rows = inner.height - 1u;
    list_rows_ = rows;
    if (entries_.empty()) {
        buffer.set_stringn(inner.x, list_y, "(empty directory)", inner.width, kNote);
        return;
    }
    const std::size_t first = window_start(rows);
    for (std::size_t row = 0; row < rows && first + row < entries_.size(); ++row) {
        const std::size_t index = first + row;
        const FileEntry& entry = entries_[index];
        // Files get four spaces where directories get "[d] ", so the names line up. set_stringn
        // cuts each row at the inner width.
        const auto text = fmt::format("{}{}", entry.is_dir ? "[d] " : "    ", entry.name);
        buffer.set_stringn(inner.x, static_cast<std::uint16_t>(list_y + row), text, inner.width,
                           entry_style(entry, index == selected_));
    }
}

}  // namespace kelvo::cli
