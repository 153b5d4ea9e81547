/*
 * Draws the wizard's panel for each step into a termui buffer, reading the wizard's fields without
 * changing them. The Configure panel writes its rows straight into the buffer, one row on every
 * second line. The other panels build Lines and render them as a bordered paragraph.
 * render_done_step shows either the success summary or the scrolled error text, and returns how
 * many error rows there are and how many fit.
 */
#include "views/build_panels.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "termui/text.hpp"
#include "termui/unicode.hpp"
#include "views/text_styles.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Line;
using termui::Modifier;
using termui::Span;
using termui::Style;

Line labelled(std::string_view label, std::string value, Style value_style = kWhite) {
    return Line(std::vector<Span>{Span(std::string(label), kDarkGray),
                                  Span(std::move(value), value_style)});
}

void render_boxed(std::vector<Line> lines, std::string title, Color border, termui::Rect area,
                  termui::Buffer& buffer) {
    termui::Paragraph(termui::Text(std::move(lines)))
        .block(termui::Block().title(Line(std::move(title))).border_style(Style{.fg = border}))
        .render(area, buffer);
}

}  // namespace

void render_source_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    // Two rows of instructions sit over the picker, which gets the rest of the area.
    const auto parts = termui::Layout::vertical({termui::Length{2}, termui::Min{0}}).split(area);
    termui::Paragraph(
        termui::Text({Line("Select a Dockerfile, KImagefile, or directory to build from."),
                      Line("Build files are highlighted in yellow.")},
                     kWhite))
        .render(parts[0], buffer);
    wizard.picker.render(parts[1], buffer, "Select Build File");
}

void render_configure_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    const auto box =
        termui::Block().title(Line(" Configure Build ")).border_style(Style{.fg = Color::DarkGray});
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    // Width is checked first because the rows are written width - 1 wide, starting one column in.
    if (inner.width < 1) {
        return;
    }
    for (std::size_t r = 0; r < configure_row_count; ++r) {
        // A row shows only with the empty row after it inside the box.
        if (2 * r + 1 >= inner.height) {
            break;
        }
        const auto row = static_cast<ConfigureRow>(r);
        const bool selected = r == wizard.field;
        std::string value;
        Style value_style = kWhite;
        Style label_style = kDarkGray;
        if (selected) {
            // The selected row shows what is being typed, or its stored value while nothing is,
            // followed by "_" as a cursor; the other rows are dimmed.
            value = (wizard.input.empty() ? configure_row_value(wizard, row) : wizard.input) + "_";
            label_style = Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
        } else {
            value = configure_row_value(wizard, row);
            value_style = Style{.fg = Color::White, .add_modifier = Modifier::Dim};
        }
        const Line line(
            std::vector<Span>{Span(fmt::format("{}:", configure_row_label(row)), label_style),
                              Span("  "), Span(std::move(value), value_style)});
        buffer.set_line(inner.x + 1, static_cast<std::uint16_t>(inner.y + 2 * r), line,
                        inner.width - 1u);
    }
}

void render_review_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    std::vector<Line> lines;
    lines.push_back(labelled("Source:  ", source_label(wizard.source_file)));
    lines.push_back(
        wizard.tags.empty()
            ? labelled("Tags:    ", "(none)", kDarkGray)
            : labelled("Tags:    ", fmt::format("{}", fmt::join(wizard.tags, ", ")), kCyan));
    lines.push_back(labelled("Context: ", platform::path_to_display(wizard.context)));
    lines.push_back(labelled("Format:  ", wizard.format));
    // Target shows only when one is set, and the Build Arguments section only when there is at
    // least one argument.
    if (wizard.target) {
        lines.push_back(labelled("Target:  ", *wizard.target));
    }
    if (!wizard.build_args.empty()) {
        lines.emplace_back();
        lines.emplace_back("Build Arguments:", kDarkGray);
        for (const auto& [key, value] : wizard.build_args) {
            lines.emplace_back(std::vector<Span>{Span("  "), Span(key, Style{.fg = Color::Yellow}),
                                                 Span("=", kDarkGray), Span(value, kWhite)});
        }
    }
    lines.emplace_back();
    lines.emplace_back("Press Enter to start building",
                       Style{.fg = Color::Green, .add_modifier = Modifier::Bold});
    render_boxed(std::move(lines), " Review Build Configuration ", Color::Yellow, area, buffer);
}

std::vector<Line> error_lines(std::string_view error) {
    std::vector<Line> lines;
    // Every line gets the red style, and each span's text is passed through as_terminal_shows.
    for (auto& line : termui::Text(error).lines) {
        line.style = Style{.fg = Color::Red};
        for (auto& span : line.spans) {
            span.content = termui::as_terminal_shows(span.content);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

ScrolledRows render_done_step(const BuildWizard& wizard, WrappedText* error, termui::Rect area,
                              termui::Buffer& buffer) {
    const Line closing("Press Enter for a new build, or Esc to return to the main menu.",
                       kDarkGray);
    // Without an error text the panel reports success, and with no image ID either it holds only
    // the closing line; an empty ScrolledRows is returned.
    if (error == nullptr) {
        std::vector<Line> lines;
        if (wizard.image_id) {
            lines.emplace_back("Build succeeded!",
                               Style{.fg = Color::Green, .add_modifier = Modifier::Bold});
            lines.emplace_back();
            lines.push_back(labelled("Image ID: ", *wizard.image_id,
                                     Style{.fg = Color::White, .add_modifier = Modifier::Bold}));
            if (!wizard.tags.empty()) {
                lines.push_back(
                    labelled("Tags:     ", fmt::format("{}", fmt::join(wizard.tags, ", ")), kCyan));
            }
        }
        lines.emplace_back();
        lines.push_back(closing);
        render_boxed(std::move(lines), " Build Complete ", Color::Green, area, buffer);
        return {};
    }
    const auto box =
        termui::Block().title(Line(" Build Failed ")).border_style(Style{.fg = Color::Red});
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    // Rows are counted for the inner width; a zero-width box counts none.
    const std::size_t total = inner.width > 0 ? error->rows(inner.width) : 0;
    // The heading and the blank row under it, the blank row and the closing line after.
    constexpr std::size_t kFixedRows = 4;
    // With an inner height of 10 and 20 error rows, room is 6 and shown is 6, and the scroll below
    // is capped at 20 - 6 = 14, so a scroll left from a smaller window shows no rows past the end.
    const std::size_t room = inner.height > kFixedRows ? inner.height - kFixedRows : 0;
    const auto shown = static_cast<std::uint16_t>(std::min(total, room));
    // The third row stays blank between the error text and the closing line.
    const auto rows = termui::Layout::vertical({termui::Length{2}, termui::Length{shown},
                                                termui::Length{1}, termui::Length{1}})
                          .split(inner);
    termui::Paragraph(termui::Text(Line("Build failed!",
                                        Style{.fg = Color::Red, .add_modifier = Modifier::Bold})))
        .render(rows[0], buffer);
    error->render(std::min(wizard.error_scroll, total - shown), rows[1], buffer);
    termui::Paragraph(termui::Text(closing)).render(rows[3], buffer);
    return {.total = total, .shown = shown};
}

}  // namespace kelvo::cli
