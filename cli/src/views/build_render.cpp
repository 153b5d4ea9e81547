// The wizard's frame: the box, the step indicator, the step's content and the key hint.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kelvo/builder/tui/build_view.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "views/build.hpp"
#include "views/build_panels.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Modifier;
using termui::Style;

constexpr std::array<std::string_view, 5> kStepLabels{"Source", "Configure", "Review", "Build",
                                                      "Done"};

constexpr std::uint16_t kHeaderRows = 4;
constexpr std::uint16_t kInstructionRows = 6;
constexpr std::uint16_t kOutputRows = 8;

// The lines the progress view's output panel shows in `content`, from the view's layout
// (header 4 rows, instructions at least 6, output at least 8 and the rest, hint 1). Below 19
// rows the view shares its rows in its own way; a page that comes out short there only makes
// pages overlap.
std::uint16_t output_panel_rows(termui::Rect content) {
    const auto parts =
        termui::Layout::vertical({termui::Length{kHeaderRows}, termui::Min{kInstructionRows},
                                  termui::Min{kOutputRows}, termui::Length{1}})
            .split(content);
    return parts[2].height > 2 ? static_cast<std::uint16_t>(parts[2].height - 2) : 0;
}

// What the keys of the step do; at Done, scrolling is offered only when the error does not
// fit.
std::string_view key_hint(const BuildWizard& wizard, bool error_scrolls) {
    switch (wizard.step) {
        case BuildStep::Source:
            return "Enter: select | Backspace: parent dir | Esc: cancel";
        case BuildStep::Configure:
            return "Tab: next field | Enter: confirm | Esc: back";
        case BuildStep::Review:
            return "Enter: start build | Esc: back";
        case BuildStep::Build:
            return wizard.cancelling() ? "Cancelling…" : "Building... (q to cancel)";
        case BuildStep::Done:
            return error_scrolls ? "↑/↓/PgUp/PgDn: scroll | Enter: new build | Esc/q: main menu"
                                 : "Enter: new build | Esc/q: main menu";
    }
    return {};
}

// Writes `text` at `x` when it ends inside `row`; gives the column after it either way.
std::uint16_t put_if_fits(termui::Buffer& buffer, termui::Rect row, std::uint16_t x,
                          std::string_view text, Style style) {
    const auto width = termui::Span(std::string(text)).width();
    if (x + width <= row.right()) {
        buffer.set_string(x, row.y, text, style);
    }
    return static_cast<std::uint16_t>(std::min<std::size_t>(x + width, 0xFFFF));
}

void render_step_indicator(BuildStep current, termui::Rect row, termui::Buffer& buffer) {
    std::uint16_t x = row.x + 2;
    for (std::size_t i = 0; i < kStepLabels.size(); ++i) {
        const auto step = static_cast<BuildStep>(i);
        std::string_view marker = "○ ";
        Style style{.fg = Color::DarkGray};
        if (step < current) {
            marker = "✓ ";
            style = Style{.fg = Color::Green};
        } else if (step == current) {
            marker = "▶ ";
            style = Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
        }
        x = put_if_fits(buffer, row, x, marker, style);
        x = put_if_fits(buffer, row, x, kStepLabels[i], style);
        if (step != BuildStep::Done) {
            x = put_if_fits(buffer, row, x, " -> ", Style{.fg = Color::DarkGray});
        }
    }
}

}  // namespace

void BuildWizard::render(termui::Rect area, termui::Buffer& buffer) const {
    const auto frame =
        termui::Block().title(termui::Line(" Build Image ")).border_style(Style{.fg = Color::Blue});
    frame.render(area, buffer);
    const auto rows = termui::Layout::vertical(
                          {termui::Length{1}, termui::Length{1}, termui::Min{5}, termui::Length{1}})
                          .split(frame.inner(area));
    render_step_indicator(step, rows[0], buffer);
    const termui::Rect content = rows[2];
    switch (step) {
        case BuildStep::Source:
            render_source_step(*this, content, buffer);
            break;
        case BuildStep::Configure:
            render_configure_step(*this, content, buffer);
            break;
        case BuildStep::Review:
            render_review_step(*this, content, buffer);
            break;
        case BuildStep::Build:
            output_rows_ = output_panel_rows(content);
            if (progress) {
                builder::tui::render(*progress, content, buffer);
            }
            break;
        case BuildStep::Done: {
            const ScrolledRows error_rows =
                render_done_step(*this, wrapped_error(), content, buffer);
            error_rows_ = error_rows.total;
            error_rows_shown_ = error_rows.shown;
            break;
        }
    }
    const bool error_scrolls = step == BuildStep::Done && error_rows_ > error_rows_shown_;
    const Style hint_style{.fg = cancelling() ? Color::Yellow : Color::DarkGray};
    termui::Paragraph(
        termui::Text(termui::Line(std::string(key_hint(*this, error_scrolls)), hint_style)))
        .alignment(termui::Alignment::Center)
        .render(rows[3], buffer);
}

WrappedText* BuildWizard::wrapped_error() const {
    if (!error) {
        return nullptr;
    }
    if (!wrapped_error_ || wrapped_error_->source != *error) {
        wrapped_error_.emplace(WrappedError{*error, WrappedText(error_lines(*error))});
    }
    return &wrapped_error_->text;
}

}  // namespace kelvo::cli
