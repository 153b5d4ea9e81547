/*
 * Draws the Validate view inside a blue frame, showing either the file picker or the last
 * validation result. render_result visits the result's variant, and the matching describe overload
 * fills a ResultView with the title, border colour, path style and body lines. Those lines go
 * between a shared "File:" line and a closing hint, and the whole text is one wrapped paragraph.
 * Dockerfile results list each stage with its base image and instruction count. KImagefile
 * summaries and error messages are split into one row per line.
 */
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "views/text_styles.hpp"
#include "views/validate.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Line;
using termui::Modifier;
using termui::Span;
using termui::Style;

constexpr Style kWhiteBold{.fg = Color::White, .add_modifier = Modifier::Bold};
constexpr Style kRed{.fg = Color::Red};

// What differs between the three outcomes: the box and the lines between the file line and
// the closing hint.
struct ResultView {
    std::string title;
    Color border;
    // Points into the ValidationResult passed to render_result, which outlives the view.
    std::string_view path;
    // True for both valid outcomes and false for Invalid.
    bool path_bold;
    std::vector<Line> body;
};

// One row per line of `text`, all in `style`.
void append_lines(std::vector<Line>& lines, std::string_view text, Style style) {
    for (auto& line : termui::Text(text, style).lines) {
        // The style goes on each line as well as on the text it was built from.
        line.style = style;
        lines.push_back(std::move(line));
    }
}

std::string stage_heading(const StageSummary& stage) {
    // "(unnamed)" is shown like an empty name, so both appear as, for example, "Stage 2" with
    // nothing after it.
    if (stage.name.empty() || stage.name == "(unnamed)") {
        return fmt::format("Stage {}", stage.index);
    }
    return fmt::format("Stage {}: {}", stage.index, stage.name);
}

ResultView describe(const ValidationResult::ValidDockerfile& valid) {
    std::vector<Line> body;
    // Three stages give "3 stage(s)", followed by one heading and one FROM line per stage.
    body.emplace_back(fmt::format("{} stage(s)", valid.stages.size()),
                      Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold});
    body.emplace_back();
    for (const auto& stage : valid.stages) {
        body.emplace_back(std::vector<Span>{Span("  ✓ ", Style{.fg = Color::Green}),
                                            Span(stage_heading(stage), kWhiteBold)});
        body.emplace_back(std::vector<Span>{
            Span("    FROM ", kDarkGray), Span(stage.base_image, kCyan),
            Span(fmt::format("  ({} instructions)", stage.instruction_count), kDarkGray)});
    }
    // Fields are in ResultView's order: title, border, path, path_bold, body.
    return {" Valid Dockerfile ", Color::Green, valid.path, true, std::move(body)};
}

ResultView describe(const ValidationResult::ValidKImagefile& valid) {
    std::vector<Line> body;
    append_lines(body, valid.summary, kCyan);
    return {" Valid KImagefile ", Color::Green, valid.path, true, std::move(body)};
}

ResultView describe(const ValidationResult::Invalid& invalid) {
    std::vector<Line> body;
    // The message follows on its own rows, so a message of several lines keeps its breaks.
    body.emplace_back("Error:", Style{.fg = Color::Red, .add_modifier = Modifier::Bold});
    append_lines(body, invalid.message, kRed);
    return {" Validation Failed ", Color::Red, invalid.path, false, std::move(body)};
}

void render_result(const ValidationResult& result, termui::Rect area, termui::Buffer& buffer) {
    ResultView view =
        std::visit([](const auto& outcome) { return describe(outcome); }, result.kind);
    std::vector<Line> lines;
    lines.emplace_back(
        std::vector<Span>{Span("File: ", kDarkGray),
                          Span(std::string(view.path), view.path_bold ? kWhiteBold : kWhite)});
    lines.emplace_back();
    // Moves the body lines instead of copying them; view is not used for its body afterwards.
    std::ranges::move(view.body, std::back_inserter(lines));
    lines.emplace_back();
    lines.emplace_back("Press Esc to go back.", kDarkGray);

    termui::Paragraph(termui::Text(std::move(lines)))
        .block(termui::Block().title(Line(view.title)).border_style(Style{.fg = view.border}))
        .wrap()
        .render(area, buffer);
}

void render_picker(const FilePicker& picker, termui::Rect area, termui::Buffer& buffer) {
    // Two rows for the intro, at least five for the picker, and one for the key hint.
    const auto rows =
        termui::Layout::vertical({termui::Length{2}, termui::Min{5}, termui::Length{1}})
            .split(area);
    termui::Paragraph(
        termui::Text("Select a Dockerfile, KImagefile, or Containerfile to validate.", kWhite))
        .wrap()
        .render(rows[0], buffer);
    picker.render(rows[1], buffer, "Select File to Validate");
    termui::Paragraph(termui::Text("Enter: select | Esc: back to menu", kDarkGray))
        .alignment(termui::Alignment::Center)
        .render(rows[2], buffer);
}

}  // namespace

void render_validate(const ValidateState& state, termui::Rect area, termui::Buffer& buffer) {
    const auto frame =
        termui::Block().title(Line(" Validate ")).border_style(Style{.fg = Color::Blue});
    frame.render(area, buffer);
    const termui::Rect inner = frame.inner(area);
    // A result, once set, hides the picker until handle_validate_key clears it.
    if (state.result) {
        render_result(*state.result, inner, buffer);
    } else {
        render_picker(state.picker, inner, buffer);
    }
}

}  // namespace kelvo::cli
