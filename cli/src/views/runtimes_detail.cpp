/*
 * Draws the detail panel for one runtime template and picks the colour of each Dockerfile line.
 * render_runtime_detail stacks the name, description, detection files and the template's generated
 * Dockerfile into one paragraph inside a box titled " Detail ". Each Dockerfile line is passed
 * through dockerfile_line_style. The paragraph is neither wrapped nor scrolled.
 */
#include <string>
#include <vector>

#include "termui/block.hpp"
#include "termui/paragraph.hpp"
#include "views/runtimes_panels.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;

constexpr Style kLabel{.fg = Color::DarkGray};

}  // namespace

termui::Style dockerfile_line_style(std::string_view line) {
    // starts_with is case-sensitive and checks no word boundary, so "from ..." stays white while
    // any line that merely begins with the letters RUN turns cyan.
    if (line.starts_with("FROM") || line.starts_with("RUN")) {
        return Style{.fg = Color::Cyan};
    }
    if (line.starts_with('#')) {
        return Style{.fg = Color::DarkGray};
    }
    return Style{.fg = Color::White};
}

void render_runtime_detail(const builder::RuntimeInfo& info, termui::Rect area,
                           termui::Buffer& buffer) {
    std::vector<Line> lines;
    lines.emplace_back(std::string(info.name),
                       Style{.fg = Color::Cyan, .add_modifier = termui::Modifier::Bold});
    // Empty lines separate the name, the description, the file list and the Dockerfile.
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
        // Only the first span's text is matched, and the chosen style goes on the whole line
        // rather than on a span.
        line.style = dockerfile_line_style(line.spans.front().content);
        lines.push_back(std::move(line));
    }
    termui::Paragraph(termui::Text(std::move(lines)))
        .block(termui::Block().title(Line(" Detail ")))
        .render(area, buffer);
}

}  // namespace kelvo::cli
