/*
 * Implements the Validate view. ValidateState shows a FilePicker until Enter picks a file.
 * validate_file then reads that file, decide_format chooses Dockerfile or KImagefile parsing, and
 * the outcome is stored as a ValidationResult that replaces the picker on screen. Each result
 * alternative maps through its own describe overload to a ResultView, and render_result wraps that
 * body between a "File:" line and the back hint. Esc or q on a result clears it, and the picker
 * reappears with its directory and selection unchanged.
 */
#include "views/validate_view.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/dockerfile/parser.hpp"
#include "kelvo/builder/kimage/parse.hpp"
#include "kelvo/builder/value_check.hpp"
#include "kelvo/platform/unicode_text.hpp"
#include "kelvo/platform/utf8.hpp"
#include "keys.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "views/text_styles.hpp"

namespace kelvo::cli {
namespace {

using Result = ValidationResult;
using termui::Color;
using termui::Line;
using termui::Modifier;
using termui::Span;
using termui::Style;

// Only the first key after leading white space is compared, so a KImagefile key that appears later
// in the text does not mark the file.
constexpr std::array<std::string_view, 5> kKImagefileKeys{
    "version:", "runtime:", "base:", "stages:", "wasm:"};

// The text after the last ".", unless that dot starts the name (".yaml" has none).
std::string_view extension(std::string_view file_name) {
    // For example, "app.tar.yaml" gives "yaml", "Dockerfile" and ".yaml" give an empty view, and
    // so does a name ending in a dot.
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return file_name.substr(dot + 1);
}

Result validate_dockerfile(std::string path, std::string_view text) {
    // A parse error stops validation before the values are checked, and only that one message
    // reaches the view.
    auto dockerfile = builder::dockerfile::parse(text);
    if (!dockerfile) {
        return Result::Invalid{std::move(path), dockerfile.error().message()};
    }
    // The values a build would substitute fail here as they would there.
    if (auto values = builder::check_values(*dockerfile); !values) {
        return Result::Invalid{std::move(path), values.error().message()};
    }
    return Result::ValidDockerfile{std::move(path), summarize_stages(*dockerfile)};
}

Result validate_kimagefile(std::string path, std::string_view text) {
    auto image = builder::kimage::parse_kimagefile(text);
    if (!image) {
        return Result::Invalid{std::move(path), image.error().message()};
    }
    return Result::ValidKImagefile{std::move(path), summarize_kimage(*image)};
}

constexpr Style kWhiteBold{.fg = Color::White, .add_modifier = Modifier::Bold};
constexpr Style kRed{.fg = Color::Red};

// What differs between the three outcomes: the box and the lines between the file line and
// the closing hint.
struct ResultView {
    std::string title;
    Color border;
    std::string_view path;
    // Valid outcomes show the path in bold white, and Invalid shows it in plain white.
    bool path_bold;
    std::vector<Line> body;
};

// One row per line of `text`, all in `style`.
void append_lines(std::vector<Line>& lines, std::string_view text, Style style) {
    // termui::Text splits the text at line breaks. Each row also gets `style` as its own line
    // style, so a multi-line message is styled evenly.
    for (auto& line : termui::Text(text, style).lines) {
        line.style = style;
        lines.push_back(std::move(line));
    }
}

std::string stage_heading(const StageSummary& stage) {
    // "(unnamed)" is the placeholder summarize_stages puts in for a stage without an alias. Both
    // it and an empty name give "Stage 1" rather than "Stage 1: (unnamed)".
    if (stage.name.empty() || stage.name == "(unnamed)") {
        return fmt::format("Stage {}", stage.index);
    }
    return fmt::format("Stage {}: {}", stage.index, stage.name);
}

ResultView describe(const Result::ValidDockerfile& valid) {
    std::vector<Line> body;
    // The body is a count line and a blank line, then two rows per stage. Two stages therefore
    // give 1 + 1 + 4 = 6 body lines.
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
    return {" Valid Dockerfile ", Color::Green, valid.path, true, std::move(body)};
}

ResultView describe(const Result::ValidKImagefile& valid) {
    std::vector<Line> body;
    // A multi-stage summary of two stages becomes three cyan rows: the mode line and one row per
    // stage.
    append_lines(body, valid.summary, kCyan);
    return {" Valid KImagefile ", Color::Green, valid.path, true, std::move(body)};
}

ResultView describe(const Result::Invalid& invalid) {
    std::vector<Line> body;
    // The message follows on its own lines in red, even when it spans several.
    body.emplace_back("Error:", Style{.fg = Color::Red, .add_modifier = Modifier::Bold});
    append_lines(body, invalid.message, kRed);
    return {" Validation Failed ", Color::Red, invalid.path, false, std::move(body)};
}

void render_result(const Result& result, termui::Rect area, termui::Buffer& buffer) {
    // std::visit calls the describe overload that matches the held alternative. A new alternative
    // in Kind without such an overload fails to compile here.
    ResultView view =
        std::visit([](const auto& outcome) { return describe(outcome); }, result.kind);
    std::vector<Line> lines;
    lines.emplace_back(
        std::vector<Span>{Span("File: ", kDarkGray),
                          Span(std::string(view.path), view.path_bold ? kWhiteBold : kWhite)});
    lines.emplace_back();
    // Each body line is moved in after the "File:" line and its blank line. view.body is not read
    // again.
    std::ranges::move(view.body, std::back_inserter(lines));
    lines.emplace_back();
    lines.emplace_back("Press Esc to go back.", kDarkGray);

    // Wrapping keeps a long path or error message inside the box instead of cutting it at the
    // border.
    termui::Paragraph(termui::Text(std::move(lines)))
        .block(termui::Block().title(Line(view.title)).border_style(Style{.fg = view.border}))
        .wrap()
        .render(area, buffer);
}

void render_picker(const FilePicker& picker, termui::Rect area, termui::Buffer& buffer) {
    // The rows are two for the prompt, at least five for the picker, and one for the key hint at
    // the bottom.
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

ValidateState make_validate_state(const std::filesystem::path& context) {
    // The picker uses default options, so each listing starts on its first entry.
    return ValidateState{.picker = FilePicker(context), .result = std::nullopt};
}

ViewAction ValidateState::handle_key(const termui::KeyEvent& key) {
    const bool esc = key.code == termui::KeyCode::Esc;
    // While a result is shown, every key is swallowed and the picker sees none of them. Esc here
    // only clears the result and does not leave the view.
    if (result) {
        if (esc || is_char(key, U'q')) {
            result.reset();
        }
        return ViewAction::Stay;
    }
    if (esc) {
        return ViewAction::BackToMenu;
    }
    // The picker returns a path only for Enter on a file. Validation runs at once, inside the key
    // handler.
    if (auto chosen = picker.handle_key(key)) {
        result = validate_file(*chosen);
    }
    return ViewAction::Stay;
}

void ValidateState::render(termui::Rect area, termui::Buffer& buffer) const {
    const auto frame =
        termui::Block().title(Line(" Validate ")).border_style(Style{.fg = Color::Blue});
    // The outer frame is drawn first. The result or the picker then fills only its inner area.
    frame.render(area, buffer);
    const termui::Rect inner = frame.inner(area);
    if (result) {
        render_result(*result, inner, buffer);
    } else {
        render_picker(picker, inner, buffer);
    }
}

ValidationResult validate_file(const std::filesystem::path& path) {
    // The displayed text of the path is carried into every outcome, failures included.
    std::string shown = platform::path_to_display(path);
    std::error_code error;
    // A dangling symbolic link counts as missing too.
    if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) {
        return Result::Invalid{std::move(shown), "File not found"};
    }
    const auto text = builder::read_build_file(path);
    if (!text) {
        return Result::Invalid{std::move(shown), "Failed to read file: " + text.error().message()};
    }
    // Only the file name, not its directory, takes part in the name checks of decide_format.
    if (decide_format(path.filename().native(), *text) == BuildFileFormat::KImagefile) {
        return validate_kimagefile(std::move(shown), *text);
    }
    return validate_dockerfile(std::move(shown), *text);
}

BuildFileFormat decide_format(std::string_view file_name, std::string_view text) {
    const std::string_view ext = extension(file_name);
    const std::string_view start = platform::trim_white_space(text);
    // For example, "build.yaml" is a KImagefile by extension. An untitled file starting "version:
    // 1" is one by content. A "Dockerfile" starting "FROM" is a Dockerfile. The name check is
    // case-sensitive.
    const bool kimagefile =
        file_name.contains("KImagefile") || ext == "yaml" || ext == "yml" ||
        std::ranges::any_of(kKImagefileKeys, [&](auto key) { return start.starts_with(key); });
    return kimagefile ? BuildFileFormat::KImagefile : BuildFileFormat::Dockerfile;
}

std::vector<StageSummary> summarize_stages(const builder::Dockerfile& dockerfile) {
    std::vector<StageSummary> summaries;
    summaries.reserve(dockerfile.stages.size());
    for (const auto& stage : dockerfile.stages) {
        summaries.push_back({.index = stage.index,
                             .name = stage.name.value_or("(unnamed)"),
                             .base_image = stage.base_image.to_string(),
                             .instruction_count = stage.instructions.size()});
    }
    return summaries;
}

std::string summarize_kimage(const builder::kimage::KImage& image) {
    if (image.runtime) {
        // A runtime takes precedence over stages, base and wasm.
        return fmt::format("Mode: runtime template ({})", *image.runtime);
    }
    if (image.stages) {
        std::vector<std::string> lines;
        for (const auto& [name, stage] : *image.stages) {
            lines.push_back(fmt::format("  {} (FROM {}, {} steps)", name,
                                        stage.base.value_or("scratch"), stage.steps.size()));
        }
        return fmt::format("Mode: multi-stage ({} stages)\n{}", image.stages->size(),
                           fmt::join(lines, "\n"));
    }
    if (image.base) {
        return fmt::format("Mode: single-stage (FROM {})\nSteps: {}", *image.base,
                           image.steps.size());
    }
    if (image.wasm) {
        return "Mode: WASM";
    }
    return "Mode: empty (no build instructions)";
}

}  // namespace kelvo::cli
