/*
 * Draws the build view from a BuildProgress in three stacked panels placed by split_view: a header
 * with the stage line, clock and instruction bar; the shown stage's instruction list; and the
 * output pane. The output pane shows the error or the finished image once there is one, and
 * scrolled output otherwise. output_rows uses the same split, so the scroll is measured in the
 * rows the output panel actually has.
 */
#include "kelvo/builder/tui/build_view.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <termui/block.hpp>
#include <termui/paragraph.hpp>
#include <termui/text.hpp>
#include <vector>

#include "kelvo/builder/tui/widgets.hpp"
#include "view_layout.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Block;
using termui::Color;
using termui::Line;
using termui::Paragraph;
using termui::Rect;
using termui::Style;
using termui::Text;

const Style kPanelBorder{.fg = Color::DarkGray};

// Failed when there is an error, finished once complete, running otherwise.
Color state_color(const BuildProgress& progress, Color running) {
    // An error wins over completion, so a failed build shows red even though it is also complete.
    if (progress.error) {
        return Color::Red;
    }
    return progress.complete ? Color::Green : running;
}

const StageProgress* current_stage(const BuildProgress& progress) {
    // Null when current_stage is past the stage list, as before any stage is known.
    return progress.current_stage < progress.stages.size()
               ? &progress.stages[progress.current_stage]
               : nullptr;
}

std::string stage_line(const BuildProgress& progress) {
    const StageProgress* stage = current_stage(progress);
    if (stage == nullptr) {
        return "Initializing...";
    }
    // For example, stage 2 of 3 named "builder" on "alpine" reads "Stage 2/3: builder (alpine)";
    // an unnamed stage drops the name and its space.
    std::string line =
        fmt::format("Stage {}/{}: {}({})", progress.current_stage + 1, progress.stages.size(),
                    stage->name ? *stage->name + " " : "", stage->base_image);
    const std::vector<std::size_t> running = progress.running_stages();
    // Lists the stages running at once by name, or by 1-based number when unnamed.
    if (running.size() > 1) {
        std::vector<std::string> names;
        for (const std::size_t index : running) {
            const StageProgress& other = progress.stages[index];
            names.push_back(other.name ? *other.name : std::to_string(index + 1));
        }
        line += fmt::format(" | running: {}", fmt::join(names, ", "));
    }
    return line;
}

std::size_t current_instruction_count(const BuildProgress& progress) {
    const StageProgress* stage = current_stage(progress);
    return stage != nullptr ? stage->instructions.size() : 0;
}

void draw_header(const BuildProgress& progress, Rect area, termui::Buffer& buffer,
                 Clock::time_point now) {
    // The border colour carries the build state: blue while running.
    const auto block = Block()
                           .title(Line(" Build Progress "))
                           .border_style(Style{.fg = state_color(progress, Color::Blue)});
    block.render(area, buffer);
    const Rect inner = block.inner(area);
    if (inner.is_empty()) {
        return;
    }
    // The clock at the right of the stage line, which gives way to it on a narrow screen.
    const std::string clock = progress.started ? clock_text(progress.elapsed(now)) : std::string();
    const std::string stage = stage_line(progress);
    const Rect stage_row{inner.x, inner.y, inner.width, 1};
    // The clock is drawn only with at least one free column between it and the stage line; lengths
    // are in bytes.
    if (!clock.empty() && stage.size() + clock.size() + 1 < inner.width) {
        Paragraph(Text(Line(clock)))
            .style(Style{.fg = state_color(progress, Color::White)})
            .alignment(termui::Alignment::Right)
            .render(stage_row, buffer);
    }
    // The stage text gets a rect only as wide as itself, so it does not paint over the clock drawn
    // to its right.
    Paragraph(Text(Line(stage)))
        .style(Style{.fg = state_color(progress, Color::Cyan)})
        .render(
            Rect{inner.x, inner.y,
                 static_cast<std::uint16_t>(std::min<std::size_t>(inner.width, stage.size())), 1},
            buffer);

    std::size_t finished = 0;
    std::size_t total = 0;
    for (const auto& stage : progress.stages) {
        for (const auto& instruction : stage.instructions) {
            // Counts finished instructions across every stage, not just the shown one.
            finished += is_finished(instruction.status) ? 1 : 0;
        }
        total += stage.instructions.size();
    }
    // With no instructions planned the label reads 0/1 rather than 0/0.
    total = total == 0 ? 1 : total;
    // An inner area of one row gives the bar zero height, and progress_bar then draws nothing.
    progress_bar(fmt::format("{}/{} instructions", finished, total), finished, total,
                 Rect{inner.x, static_cast<std::uint16_t>(inner.y + 1), inner.width,
                      static_cast<std::uint16_t>(inner.height > 1 ? 1 : 0)},
                 buffer);
}

void draw_instructions(const BuildProgress& progress, Rect area, termui::Buffer& buffer) {
    const StageProgress* stage = current_stage(progress);
    std::string title = " Instructions ";
    if (stage != nullptr) {
        // Titles an unnamed stage by its 1-based number.
        title = stage->name ? fmt::format(" Stage: {} ", *stage->name)
                            : fmt::format(" Stage {} ", progress.current_stage + 1);
    }
    const auto block = Block().title(Line(std::move(title))).border_style(kPanelBorder);
    block.render(area, buffer);
    const Rect inner = block.inner(area);
    if (stage == nullptr) {
        Paragraph(Text(Line("Waiting for build to start...", Style{.fg = Color::DarkGray})))
            .render(inner, buffer);
        return;
    }
    instruction_list(stage->instructions, progress.current_instruction, inner, buffer);
}

void draw_output(const BuildProgress& progress, Rect area, termui::Buffer& buffer) {
    const auto block = Block().title(Line(" Output ")).border_style(kPanelBorder);
    block.render(area, buffer);
    const Rect inner = block.inner(area);
    if (progress.error) {
        const auto shown = termui::first_lines(*progress.error, inner.height);
        Paragraph(Text(fmt::format("Build failed: {}", shown), Style{.fg = Color::Red}))
            .wrap()
            .render(inner, buffer);
    } else if (progress.image_id) {
        Paragraph(Text({Line("Build complete!"), Line(""), Line("Image: " + *progress.image_id)},
                       Style{.fg = Color::Green}))
            .render(inner, buffer);
    } else {
        // The scroll is resolved against the panel's inner height, the same row count output_rows
        // reports.
        output_pane(progress.output,
                    progress.scroll.first_shown(progress.output.size(), inner.height), inner,
                    buffer);
    }
}

}  // namespace

void render(const BuildProgress& progress, Rect area, termui::Buffer& buffer,
            Clock::time_point now) {
    // The instruction panel is sized from the shown stage, so choosing another stage can change
    // every panel's height.
    const ViewAreas areas = split_view(area, current_instruction_count(progress));
    draw_header(progress, areas.header, buffer, now);
    draw_instructions(progress, areas.instructions, buffer);
    draw_output(progress, areas.output, buffer);
}

std::uint16_t output_rows(const BuildProgress& progress, Rect area) {
    const Rect output = split_view(area, current_instruction_count(progress)).output;
    // Subtracts the output panel's two border rows; zero when the panel is too short for any
    // content.
    return output.height > 2 ? static_cast<std::uint16_t>(output.height - 2) : 0;
}

}  // namespace kelvo::builder::tui
