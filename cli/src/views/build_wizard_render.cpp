// The wizard's frame (the box, the step indicator, the step's content and the key hint) and
// the content of each step.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/builder/tui/build_view.hpp"
#include "kelvo/builder/tui/widgets.hpp"
#include "kelvo/platform/utf8.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "termui/text.hpp"
#include "termui/unicode.hpp"
#include "views/build_wizard.hpp"
#include "views/text_styles.hpp"
#include "widgets/wrapped_text.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Line;
using termui::Modifier;
using termui::Span;
using termui::Style;

// Used for each Configure row's problem and for each line under the Review step's "Cannot build
// yet" heading.
constexpr Style kRed{.fg = Color::Red};

// Builds a two-span line: the label in dark gray, then the value in `value_style`. Callers pad
// their labels with spaces so the values line up; for example, "Source:  " and "Context: " are
// both nine characters.
Line labelled(std::string_view label, std::string value, Style value_style = kWhite) {
    return Line(std::vector<Span>{Span(std::string(label), kDarkGray),
                                  Span(std::move(value), value_style)});
}

// Draws `lines` as a paragraph inside a box whose border takes the `border` colour. Review and the
// successful Done step use it, since each of them shows a plain list of lines.
void render_boxed(std::vector<Line> lines, std::string title, Color border, termui::Rect area,
                  termui::Buffer& buffer) {
    termui::Paragraph(termui::Text(std::move(lines)))
        .block(termui::Block().title(Line(std::move(title))).border_style(Style{.fg = border}))
        .render(area, buffer);
}

// The rows of a text that scrolls: all of them and those a frame showed.
struct ScrolledRows {
    // Rows of the wrapped error at the inner width. This is 0 when the build succeeded or the
    // inside has no width.
    std::size_t total = 0;
    std::size_t shown = 0;
};

// The instructions take exactly as many rows as they have lines: 2, or 3 with a template
// suggestion. The file picker takes every row left below them.
void render_source_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    std::vector<Line> lines{
        Line("Choose a build file with Enter, or press d to build the directory shown.", kWhite),
        Line("Build files are highlighted in yellow.", kWhite)};
    // The template hint appears only when the wizard has a suggestion, and it names that runtime's
    // template.
    if (const auto suggested = wizard.suggested_template()) {
        lines.emplace_back(
            fmt::format("No build file here: press t to build it with the {} template.",
                        builder::runtime_info(*suggested).name),
            kCyan);
    }
    // The Length part fixes the text's height, so the picker starts right under it. Min{0} gives
    // the picker whatever remains, which may be nothing.
    const auto parts =
        termui::Layout::vertical(
            {termui::Length{static_cast<std::uint16_t>(lines.size())}, termui::Min{0}})
            .split(area);
    termui::Paragraph(termui::Text(std::move(lines))).render(parts[0], buffer);
    wizard.picker.render(parts[1], buffer, "Select Build File");
}

void render_configure_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    const auto box =
        termui::Block().title(Line(" Configure Build ")).border_style(Style{.fg = Color::DarkGray});
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    // With no inside width there is nothing to write. This also keeps the unsigned `inner.width -
    // 1u` below from wrapping around.
    if (inner.width < 1) {
        return;
    }
    for (std::size_t r = 0; r < kConfigureRowCount; ++r) {
        // A row shows only with the row after it, which holds its problem, inside the box.
        if (2 * r + 1 >= inner.height) {
            break;
        }
        const auto row = static_cast<ConfigureRow>(r);
        // `wizard.field` is the row being edited, and only that row shows the typed input.
        const bool selected = r == wizard.field;
        std::string value;
        Style value_style = kWhite;
        Style label_style = kDarkGray;
        if (selected) {
            // An empty input shows the row's current value instead. The trailing underscore marks
            // where typing goes.
            value = (wizard.input.empty() ? configure_row_value(wizard, row) : wizard.input) + "_";
            label_style = Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
        } else {
            value = configure_row_value(wizard, row);
            value_style = Style{.fg = Color::White, .add_modifier = Modifier::Dim};
        }
        const Line line(
            std::vector<Span>{Span(fmt::format("{}:", configure_row_label(row)), label_style),
                              Span("  "), Span(std::move(value), value_style)});
        // The line starts one cell in from the border and is limited to `inner.width - 1` cells,
        // so it stays inside the box.
        buffer.set_line(inner.x + 1, static_cast<std::uint16_t>(inner.y + 2 * r), line,
                        inner.width - 1u);
        if (const auto problem = configure_row_problem(wizard, row)) {
            // The problem is indented three cells under its row. The width guard gives 0 when the
            // inside is three cells or narrower, so the unsigned subtraction cannot wrap.
            buffer.set_stringn(inner.x + 3, static_cast<std::uint16_t>(inner.y + 2 * r + 1),
                               *problem, inner.width > 3 ? inner.width - 3u : 0u, kRed);
        }
    }
}

// Lists every choice, then either the go-ahead or each problem from `wizard.problems()`, all
// inside one yellow box.
void render_review_step(const BuildWizard& wizard, termui::Rect area, termui::Buffer& buffer) {
    std::vector<Line> lines;
    lines.push_back(labelled("Source:  ", source_label(wizard)));
    lines.push_back(
        wizard.tags.empty()
            ? labelled("Tags:    ", "(none)", kDarkGray)
            : labelled("Tags:    ", fmt::format("{}", fmt::join(wizard.tags, ", ")), kCyan));
    lines.push_back(labelled("Context: ", platform::path_to_display(wizard.context)));
    lines.push_back(labelled("Format:  ", wizard.format));
    // The Target line appears only when a target is set.
    if (wizard.target) {
        lines.push_back(labelled("Target:  ", *wizard.target));
    }
    lines.push_back(labelled("Push:    ", wizard.push ? "on (p to change)" : "off (p to change)"));
    lines.push_back(labelled("Cache:   ", wizard.cache ? "on (c to change)" : "off (c to change)"));
    // The build arguments get a blank line and a heading, then one indented KEY=VALUE line each;
    // they appear only when there is at least one.
    if (!wizard.build_args.empty()) {
        lines.emplace_back();
        lines.emplace_back("Build Arguments:", kDarkGray);
        for (const auto& [key, value] : wizard.build_args) {
            lines.emplace_back(std::vector<Span>{Span("  "), Span(key, Style{.fg = Color::Yellow}),
                                                 Span("=", kDarkGray), Span(value, kWhite)});
        }
    }
    lines.emplace_back();
    const auto problems = wizard.problems();
    // Enter is offered only when `problems()` returns nothing. Otherwise each problem is listed,
    // indented, under a red heading.
    if (problems.empty()) {
        lines.emplace_back("Press Enter to start building",
                           Style{.fg = Color::Green, .add_modifier = Modifier::Bold});
    } else {
        lines.emplace_back("Cannot build yet (Esc to change):",
                           Style{.fg = Color::Red, .add_modifier = Modifier::Bold});
        for (const auto& problem : problems) {
            lines.emplace_back("  " + problem, kRed);
        }
    }
    render_boxed(std::move(lines), " Review Build Configuration ", Color::Yellow, area, buffer);
}

// Splits the error into lines through termui::Text, colours every line red, and passes each span
// through `as_terminal_shows` before the lines are wrapped.
std::vector<Line> error_lines(std::string_view error) {
    std::vector<Line> lines;
    for (auto& line : termui::Text(error).lines) {
        line.style = Style{.fg = Color::Red};
        for (auto& span : line.spans) {
            span.content = termui::as_terminal_shows(span.content);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The output lines of the instruction that was running when the build ended, at most `most`
// of the last, both streams in the order they came.
std::vector<builder::tui::OutputLine> failing_step_output(
    const builder::tui::BuildProgress& progress, std::size_t most) {
    const builder::tui::InstructionProgress* failing = progress.running_instruction();
    // No running instruction means no failing step, so the result is empty.
    if (failing == nullptr) {
        return {};
    }
    return progress.output.last(most, failing->first_output);
}

// Lines of the failing step's output the Done step shows at most.
constexpr std::size_t kFailingOutputLines = 6;

// Gives the build's elapsed time at `now` as `elapsed_text` formats it, or "0.0s" when there is no
// progress.
std::string took(const BuildWizard& wizard, builder::tui::Clock::time_point now) {
    return wizard.progress ? builder::tui::elapsed_text(wizard.progress->elapsed(now)) : "0.0s";
}

// A null `error` means the build succeeded: the step draws a green box with whatever image details
// exist and returns zero rows. Otherwise a red box holds a summary above, the wrapped error in the
// middle and the save note below. The error's total and shown rows are then returned so the caller
// can tell whether it scrolls.
ScrolledRows render_done_step(const BuildWizard& wizard, WrappedText* error, termui::Rect area,
                              termui::Buffer& buffer, builder::tui::Clock::time_point now) {
    std::vector<Line> lines;
    if (error == nullptr) {
        lines.emplace_back("Build succeeded in " + took(wizard, now),
                           Style{.fg = Color::Green, .add_modifier = Modifier::Bold});
        lines.emplace_back();
        if (!wizard.images.empty()) {
            lines.push_back(
                labelled("Image:    ", fmt::format("{}", fmt::join(wizard.images, ", ")), kCyan));
        }
        if (wizard.image_id) {
            lines.push_back(labelled("Image ID: ", *wizard.image_id,
                                     Style{.fg = Color::White, .add_modifier = Modifier::Bold}));
        }
        if (wizard.image_size) {
            lines.push_back(labelled("Size:     ", *wizard.image_size));
        }
        if (wizard.push) {
            lines.push_back(
                labelled("Pushed:   ", fmt::format("{}", fmt::join(wizard.tags, ", ")), kCyan));
        }
        if (wizard.save_note) {
            lines.emplace_back();
            lines.emplace_back(*wizard.save_note, kWhite);
        }
        render_boxed(std::move(lines), " Build Complete ", Color::Green, area, buffer);
        // Both counts are zero on success, and equal counts keep the scroll keys out of the hint.
        return {};
    }
    const auto box =
        termui::Block().title(Line(" Build Failed ")).border_style(Style{.fg = Color::Red});
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    lines.emplace_back("Build failed after " + took(wizard, now),
                       Style{.fg = Color::Red, .add_modifier = Modifier::Bold});
    lines.emplace_back();
    // The Step and Output lines appear only when there is progress and an instruction was still
    // running when the build ended.
    if (const auto* failing = wizard.progress ? wizard.progress->running_instruction() : nullptr) {
        lines.push_back(labelled("Step:   ", failing->text,
                                 Style{.fg = Color::White, .add_modifier = Modifier::Bold}));
        const auto output = failing_step_output(*wizard.progress, kFailingOutputLines);
        if (!output.empty()) {
            lines.emplace_back("Output:", kDarkGray);
            for (const auto& line : output) {
                // Each output line is indented two cells; stderr lines are yellow and stdout lines
                // white.
                lines.emplace_back("  " + termui::as_terminal_shows(line.text),
                                   Style{.fg = line.is_stderr ? Color::Yellow : Color::White});
            }
        }
        lines.emplace_back();
    }
    std::vector<Line> after;
    if (wizard.save_note) {
        after.emplace_back();
        after.emplace_back(*wizard.save_note, kWhite);
    }
    // The error keeps at least a few rows: the summary above it gives way first.
    constexpr std::size_t kErrorRows = 3;
    // Example: an inside 12 rows tall, a save note (after holds 2 rows) and a 9-line summary give
    // fixed = 5 and above = min(9, 7) = 7. That leaves room = 12 - 9 = 3 rows for the error.
    const std::size_t fixed = after.size() + kErrorRows;
    const std::size_t above =
        std::min<std::size_t>(lines.size(), inner.height > fixed ? inner.height - fixed : 0);
    // Drops the summary's last lines and keeps its head.
    lines.resize(above);
    // `rows()` is asked only for a positive width; an inside with no width counts as zero rows.
    const std::size_t total = inner.width > 0 ? error->rows(inner.width) : 0;
    // The min keeps the unsigned subtraction from going below zero when the summary and the note
    // together exceed the height.
    const std::size_t room =
        inner.height - std::min<std::size_t>(inner.height, above + after.size());
    const auto shown = static_cast<std::uint16_t>(std::min(total, room));
    // The three parts are the summary, then exactly `shown` rows for the error, then everything
    // left for the note.
    const auto rows = termui::Layout::vertical({termui::Length{static_cast<std::uint16_t>(above)},
                                                termui::Length{shown}, termui::Min{0}})
                          .split(inner);
    termui::Paragraph(termui::Text(std::move(lines))).render(rows[0], buffer);
    // Clamps the stored scroll so the error's last page is as far as it goes. With 10 rows and 3
    // shown, any error_scroll above 7 starts at 7. `shown <= total` keeps the subtraction from
    // underflowing.
    error->render(std::min(wizard.error_scroll, total - shown), rows[1], buffer);
    termui::Paragraph(termui::Text(std::move(after))).render(rows[2], buffer);
    return {.total = total, .shown = shown};
}

// The whole output of the build, scrolled as during the build; gives the rows of lines shown.
std::uint16_t render_output(const builder::tui::BuildProgress& progress, termui::Rect area,
                            termui::Buffer& buffer) {
    const auto box = termui::Block()
                         .title(Line(fmt::format(" Output ({} lines) ", progress.output.size())))
                         .border_style(Style{.fg = Color::DarkGray});
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    // Picks the first line to show from the progress's own scroll state and the inner height, the
    // same choice made during the build.
    builder::tui::output_pane(progress.output,
                              progress.scroll.first_shown(progress.output.size(), inner.height),
                              inner, buffer);
    // The caller stores this height in `output_rows_`.
    return inner.height;
}

// These labels are indexed by BuildStep's value, so their order must match the enum's, from Source
// to Done.
constexpr std::array<std::string_view, 5> kStepLabels{"Source", "Configure", "Review", "Build",
                                                      "Done"};

constexpr std::string_view kScrollKeys = "↑/↓ PgUp/PgDn g/G: scroll";

// What the keys of the step do; at Done, scrolling is offered only when the error does not
// fit.
std::string key_hint(const BuildWizard& wizard, bool error_scrolls) {
    switch (wizard.step) {
        case BuildStep::Source:
            return "Enter: select | d: this directory | Backspace: parent dir | Esc: cancel";
        case BuildStep::Configure:
            return "Tab: next field | Enter: confirm | Esc: back";
        case BuildStep::Review:
            return "Enter: start build | p: push | c: cache | Esc: back";
        case BuildStep::Build:
            // While cancelling, the hint shows only the notice and offers no keys.
            if (wizard.cancelling()) {
                return "Cancelling…";
            }
            // Stages at the same time: the user picks the one the list shows.
            return fmt::format("{}{} | q/Esc: cancel", kScrollKeys,
                               wizard.progress && wizard.progress->running_stages().size() > 1
                                   ? " | [/]: stage"
                                   : "");
        case BuildStep::Done:
            // In the full-output view, only scrolling and the way back are offered.
            if (wizard.showing_output) {
                return fmt::format("{} | o/Esc: back", kScrollKeys);
            }
            // `error_scrolls` puts the scroll keys first only when the error has more rows than
            // the frame showed.
            return fmt::format("{}o: output | s: save | r: rebuild | Enter: new | q: menu",
                               error_scrolls ? "↑/↓: scroll | " : "");
    }
    // Reached only for a step value outside the listed cases, and gives an empty hint.
    return {};
}

// Writes `text` at `x` when it ends inside `row`; gives the column after it either way.
std::uint16_t put_if_fits(termui::Buffer& buffer, termui::Rect row, std::uint16_t x,
                          std::string_view text, Style style) {
    // The width is counted in cells, not bytes, so multibyte markers such as "✓ " count by the
    // cells they take.
    const auto width = termui::Span(std::string(text)).width();
    // Text that would cross the right edge is skipped, not cut. Because x still advances past the
    // edge, every later piece is skipped as well.
    if (x + width <= row.right()) {
        buffer.set_string(x, row.y, text, style);
    }
    // The clamp at 0xFFFF stops the 16-bit column from wrapping back to a small value, which would
    // let later text print near the left side.
    return static_cast<std::uint16_t>(std::min<std::size_t>(x + width, 0xFFFF));
}

// Draws the steps left to right, starting two cells in. Earlier steps are green with a check, the
// current step is cyan and bold with an arrow, and later steps are dark gray with a circle.
// BuildStep's ordering decides which is which.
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
        // A separator follows every step except the last.
        if (step != BuildStep::Done) {
            x = put_if_fits(buffer, row, x, " -> ", Style{.fg = Color::DarkGray});
        }
    }
}

}  // namespace

// Splits the frame's inside into the step indicator, a blank row, content of at least five rows
// and the key hint, then draws the current step. It also records output_rows_, error_rows_ and
// error_rows_shown_ from this frame, which this const method is allowed to change.
void BuildWizard::render(termui::Rect area, termui::Buffer& buffer,
                         builder::tui::Clock::time_point now) const {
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
            // Before any progress exists, the Build step draws no content.
            if (progress) {
                output_rows_ = builder::tui::output_rows(*progress, content);
                builder::tui::render(*progress, content, buffer, now);
            }
            break;
        case BuildStep::Done: {
            // The full output replaces the summary here, and error_rows_ and error_rows_shown_
            // keep the values of the last summary drawn.
            if (showing_output && progress) {
                output_rows_ = render_output(*progress, content, buffer);
                break;
            }
            const ScrolledRows error_rows =
                render_done_step(*this, wrapped_error(), content, buffer, now);
            error_rows_ = error_rows.total;
            error_rows_shown_ = error_rows.shown;
            break;
        }
    }
    // Scrolling is offered only at Done, when the last recorded error rows exceed those shown.
    const bool error_scrolls = step == BuildStep::Done && error_rows_ > error_rows_shown_;
    // The hint turns yellow while a cancel is under way.
    const Style hint_style{.fg = cancelling() ? Color::Yellow : Color::DarkGray};
    termui::Paragraph(termui::Text(termui::Line(key_hint(*this, error_scrolls), hint_style)))
        .alignment(termui::Alignment::Center)
        .render(rows[3], buffer);
}

// Returns null when there is no error. The cached wrap is rebuilt only when the error text differs
// from its stored copy, so frames with the same error reuse one WrappedText. The pointer stays
// valid until the error changes.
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
