/*
 * Implements the Runtimes view as RuntimesState. handle_key moves the selection, toggles and pages
 * the detail panel, starts a build, or writes the selected template's Dockerfile. render draws the
 * table, the optional detail panel, the last write's notice and the key hint. Paging depends on an
 * earlier render: render_detail stores the wrapped row count and page height in the mutable
 * detail_rows and detail_page, and handle_key clamps detail_scroll against those values from the
 * last frame. write_template_dockerfile creates the context's Dockerfile only if none exists and
 * returns a WriteNotice. render shows that notice in a one-row strip until the next key clears it.
 */
#include "views/runtimes_view.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "kelvo/platform/system_error.hpp"
#include "kelvo/platform/unique_fd.hpp"
#include "kelvo/platform/utf8.hpp"
#include "keys.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "widgets/wrapped_text.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;

constexpr Style kLabel{.fg = Color::DarkGray};

// Name, detection files and description, with a blank column between each.
constexpr std::array<termui::Constraint, 5> kColumns{
    termui::Length{14}, termui::Length{1}, termui::Length{20}, termui::Length{1}, termui::Min{20}};

// Clamps to the last template, so an out-of-range selection still names one.
const builder::RuntimeInfo& selected_info(std::size_t selected) {
    const auto runtimes = builder::list_runtimes();
    return runtimes[std::min(selected, runtimes.size() - 1)];
}

void draw_row(const std::array<std::string, 3>& cells, const termui::Rect& inner, std::uint16_t y,
              const Style& style, termui::Buffer& buffer) {
    const auto widths = termui::distribute(inner.width, kColumns);
    auto x = inner.x;
    // Columns 0, 2 and 4 take cells 0, 1 and 2. The one-cell gaps at 1 and 3 only move x.
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (column % 2 == 0) {
            buffer.set_stringn(x, y, cells[column / 2], widths[column], style);
        }
        x = static_cast<std::uint16_t>(x + widths[column]);
    }
}

// Every template from the first, the row `selected` on blue; rows past the box are cut off.
void render_table(std::size_t selected, termui::Rect area, termui::Buffer& buffer) {
    const auto block = termui::Block().title(Line(" Available Runtimes "));
    block.render(area, buffer);
    const termui::Rect inner = block.inner(area);
    if (inner.is_empty()) {
        return;
    }
    draw_row({"Runtime", "Detect Files", "Description"}, inner, inner.y,
             Style{.fg = Color::Cyan, .add_modifier = termui::Modifier::Bold}, buffer);
    const auto runtimes = builder::list_runtimes();
    // Below the header and one empty row.
    auto y = static_cast<std::uint16_t>(inner.y + 2);
    // Rows stop at the box's bottom edge, so templates below it are not drawn.
    for (std::size_t row = 0; row < runtimes.size() && y < inner.bottom(); ++row, ++y) {
        const auto& info = runtimes[row];
        if (row == selected) {
            // Set before the text, whose style has only a foreground, so the blue background
            // survives.
            buffer.set_style(termui::Rect{inner.x, y, inner.width, 1}, Style{.bg = Color::Blue});
        }
        draw_row({std::string(info.name), fmt::format("{}", fmt::join(info.detect_files, ", ")),
                  std::string(info.description)},
                 inner, y, Style{.fg = Color::White}, buffer);
    }
}

// Builds the panel's lines: the name in bold cyan, the description, each detection file on its own
// "  - " line, then the template's Dockerfile coloured line by line, with blank lines between
// sections.
std::vector<Line> detail_lines(const builder::RuntimeInfo& info) {
    std::vector<Line> lines;
    lines.emplace_back(std::string(info.name),
                       Style{.fg = Color::Cyan, .add_modifier = termui::Modifier::Bold});
    lines.emplace_back();
    lines.emplace_back(
        std::vector<Span>{Span("Description: ", kLabel),
                          Span(std::string(info.description), Style{.fg = Color::White})});
    lines.emplace_back();
    lines.emplace_back("Detection Files:", kLabel);
    for (const auto file : info.detect_files) {
        lines.emplace_back(std::vector<Span>{Span("  - ", kLabel),
                                             Span(std::string(file), Style{.fg = Color::Yellow})});
    }
    lines.emplace_back();
    lines.emplace_back("Generated Dockerfile:", kLabel);
    for (auto& line : termui::Text(builder::runtime_dockerfile(info.runtime)).lines) {
        // Only the first span's text decides the colour, which is set for the whole line.
        line.style = dockerfile_line_style(line.spans.front().content);
        lines.push_back(std::move(line));
    }
    return lines;
}

// `text` in dark gray, centred on the bottom border of `area` between its corners.
void render_on_bottom_border(std::string_view text, termui::Rect area, termui::Buffer& buffer) {
    // Below three columns nothing fits between the corners, and with one row the bottom border is
    // also the top one.
    if (area.width < 3 || area.height < 2) {
        return;
    }
    const termui::Rect row{static_cast<std::uint16_t>(area.x + 1),
                           static_cast<std::uint16_t>(area.bottom() - 1),
                           static_cast<std::uint16_t>(area.width - 2), 1};
    termui::Paragraph(termui::Text(text, Style{.fg = Color::DarkGray}))
        .alignment(termui::Alignment::Center)
        .render(row, buffer);
}

// The rows from `state.detail_scroll` on, wrapped at the box's width, stopping at the last
// page; says how to scroll when the text is longer than the box.
void render_detail(const RuntimesState& state, termui::Rect area, termui::Buffer& buffer) {
    const auto block = termui::Block().title(Line(" Detail "));
    block.render(area, buffer);
    const termui::Rect inner = block.inner(area);
    // Rebuilt on every frame from the current selection; nothing is cached between frames.
    WrappedText text(detail_lines(selected_info(state.selected)));
    // Stored through the mutable fields from a const render, so the next handle_key pages by what
    // was last on screen.
    state.detail_rows = text.rows(inner.width);
    state.detail_page = inner.height;
    // last is the highest first row that still fills the page. For example, 30 wrapped rows in a
    // 10-row box give 20. Text no taller than the box gives 0, which means no scrolling and no
    // hint.
    const std::size_t last = state.detail_rows - std::min(state.detail_rows, state.detail_page);
    // The clamped value is only used for drawing; detail_scroll itself keeps its stored value.
    text.render(std::min(state.detail_scroll, last), inner, buffer);
    if (last > 0) {
        render_on_bottom_border(" PgUp/PgDn: scroll ", area, buffer);
    }
}

void render_notice(const WriteNotice& notice, termui::Rect area, termui::Buffer& buffer) {
    // Green when the file was written, yellow for every refusal or failure.
    termui::Paragraph(
        termui::Text(notice.text, Style{.fg = notice.written ? Color::Green : Color::Yellow}))
        .render(area, buffer);
}

}  // namespace

ViewAction RuntimesState::handle_key(const termui::KeyEvent& key) {
    // Any key, even one that does nothing else, clears the previous write's notice.
    notice.reset();
    // Re-clamps with the last frame's sizes, since the box or the text may have changed since
    // detail_scroll was set. With 30 rows, a page of 10 and scroll 25, last_scroll is 20 and
    // scroll is 20.
    const std::size_t last_scroll = detail_rows - std::min(detail_rows, detail_page);
    const std::size_t scroll = std::min(detail_scroll, last_scroll);
    if (is_up(key) && selected > 0) {
        --selected;
        // A different template has different text, so its detail starts again from the top.
        detail_scroll = 0;
    } else if (is_down(key) && selected + 1 < builder::list_runtimes().size()) {
        ++selected;
        detail_scroll = 0;
    } else if (key.code == termui::KeyCode::Enter) {
        show_detail = !show_detail;
        detail_scroll = 0;
    } else if (key.code == termui::KeyCode::PageDown && show_detail) {
        // Never passes the last page: from 15 with a page of 10 and last_scroll 20, it lands on
        // 20, not 25.
        detail_scroll = std::min(scroll + detail_page, last_scroll);
    } else if (key.code == termui::KeyCode::PageUp && show_detail) {
        // Subtracts at most scroll, so the unsigned value cannot wrap below zero: from 5 with a
        // page of 10 it becomes 0.
        detail_scroll = scroll - std::min(scroll, detail_page);
    } else if (is_char(key, U'b')) {
        return ViewAction::start_build_from_template(selected_info(selected).runtime);
    } else if (is_char(key, U'w')) {
        // Writes into context even when the detail panel is closed. The result shows until the
        // next key.
        notice = write_template_dockerfile(context, selected_info(selected).runtime);
    } else if (key.code == termui::KeyCode::Esc) {
        return ViewAction::BackToMenu;
    }
    return ViewAction::Stay;
}

void RuntimesState::render(termui::Rect area, termui::Buffer& buffer) const {
    const auto frame =
        termui::Block().title(Line(" Runtime Templates ")).border_style(Style{.fg = Color::Blue});
    frame.render(area, buffer);
    termui::Rect inner = frame.inner(area);
    // The notice takes one row at the bottom of the inner area, and the table and detail share the
    // rest.
    if (notice) {
        const auto rows =
            termui::Layout::vertical({termui::Min{0}, termui::Length{1}}).split(inner);
        inner = rows[0];
        render_notice(*notice, rows[1], buffer);
    }
    if (show_detail) {
        const auto halves =
            termui::Layout::horizontal({termui::Percentage{50}, termui::Percentage{50}})
                .split(inner);
        render_table(selected, halves[0], buffer);
        render_detail(*this, halves[1], buffer);
    } else {
        render_table(selected, inner, buffer);
    }
    // Drawn on the full area after everything else, so it overwrites the frame's bottom border.
    render_on_bottom_border(
        "j/k: navigate | Enter: detail | b: build | w: write Dockerfile | Esc: back", area, buffer);
}

WriteNotice write_template_dockerfile(const std::filesystem::path& context,
                                      builder::Runtime runtime) {
    // The file name is always Dockerfile, directly under context.
    const std::filesystem::path path = context / "Dockerfile";
    const std::string shown = platform::path_to_display(path);
    // Turns an errno value into the yellow notice, naming the path as it is shown to the user.
    const auto failed = [&](int code) {
        return WriteNotice{.written = false,
                           .text = fmt::format("Cannot write {}: {}", shown,
                                               platform::SystemError::from_errno(code).describe())};
    };
    // O_EXCL: a Dockerfile already there, or one that appears meanwhile, is never replaced.
    platform::UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid()) {
        // errno is read straight after the failed open. EEXIST means a file already holds the
        // name, so nothing is touched.
        if (errno == EEXIST) {
            return WriteNotice{.written = false,
                               .text = fmt::format("{} already exists: nothing written", shown)};
        }
        return failed(errno);
    }
    std::string_view text = builder::runtime_dockerfile(runtime);
    // write may accept only part of the text. The loop continues from where it stopped and retries
    // after EINTR.
    while (!text.empty()) {
        const ssize_t written = ::write(fd.get(), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            // errno is saved first because unlink may overwrite it.
            const int code = errno;
            // Half a Dockerfile would be taken for the user's own next time.
            ::unlink(path.c_str());
            return failed(code);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // Reached only after every byte was accepted by write.
    return WriteNotice{.written = true,
                       .text = fmt::format("Wrote {} from the {} template", shown,
                                           builder::runtime_info(runtime).name)};
}

termui::Style dockerfile_line_style(std::string_view line) {
    // Case-sensitive prefix checks with no word boundary: "from" stays white, and "#" only counts
    // in the first column.
    if (line.starts_with("FROM") || line.starts_with("RUN")) {
        return Style{.fg = Color::Cyan};
    }
    if (line.starts_with('#')) {
        return Style{.fg = Color::DarkGray};
    }
    return Style{.fg = Color::White};
}

}  // namespace kelvo::cli
