/*
 * Draws one stage's instructions as a window of rows around the current one, each with a status
 * mark, its text shortened to fit, and for finished work a time or a cached tag. When the list is
 * taller than the area, a "(shown/total)" indicator takes the right end of the top row.
 * elapsed_text and clock_text format durations for these rows and for the header clock.
 */
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "area_text.hpp"
#include "kelvo/builder/tui/widgets.hpp"

namespace kelvo::builder::tui {
namespace {

using termui::Color;
using termui::Modifier;
using termui::Style;

constexpr std::string_view kCachedTag = " [cached]";
// The text starts two columns right of the row's left edge, after the one-column mark and a space.
constexpr std::uint16_t kTextColumn = 2;

struct RowLook {
    std::string_view mark;
    Style mark_style;
    Style text_style;
};

RowLook look_of(InstructionStatus status) {
    switch (status) {
        case InstructionStatus::Pending:
            return {"○", Style{.fg = Color::DarkGray}, Style{.fg = Color::DarkGray}};
        case InstructionStatus::Running: {
            const Style running{.fg = Color::Yellow, .add_modifier = Modifier::Bold};
            return {"▶", running, running};
        }
        case InstructionStatus::Complete:
        case InstructionStatus::Cached:
            // Complete and Cached share the green check; the cached tag is what tells them apart.
            break;
    }
    return {"✓", Style{.fg = Color::Green}, Style{.fg = Color::White}};
}

// The first instruction shown: the window keeps `current` near its middle, pinned to either
// end of the list.
std::size_t first_shown(std::size_t count, std::size_t rows, std::size_t current) {
    // For example, 20 instructions in 5 rows give half 2: current 1 shows from 0, current 19 from
    // 15, and current 10 from 8.
    if (count <= rows) {
        return 0;
    }
    const std::size_t half = rows / 2;
    if (current < half) {
        return 0;
    }
    if (current >= count - half) {
        return count - rows;
    }
    return current - half;
}

// The time goes at the right edge of `area` when the text keeps at least this many columns.
constexpr std::size_t kTextBeforeTime = 12;

void draw_row(const InstructionProgress& instruction, termui::Rect area, std::uint16_t y,
              termui::Buffer& buffer) {
    const RowLook look = look_of(instruction.status);
    write_in(buffer, area, area.x, y, look.mark, look.mark_style);
    const auto text_x = static_cast<std::uint16_t>(area.x + kTextColumn);
    std::size_t text_room = area.width > kTextColumn ? area.width - kTextColumn : 0;
    // Only Complete rows show a time; Cached rows get the tag instead.
    if (instruction.elapsed && instruction.status == InstructionStatus::Complete) {
        const std::string time = " " + elapsed_text(*instruction.elapsed);
        // The time is dropped when the text would keep fewer than kTextBeforeTime columns, and
        // then no room is taken from the text.
        if (text_room >= time.size() + kTextBeforeTime) {
            text_room -= time.size();
            write_in(buffer, area, static_cast<std::uint16_t>(area.right() - time.size()), y, time,
                     Style{.fg = Color::DarkGray});
        }
    }
    // text_room is a byte budget, so the shortened text never runs into the time.
    const auto text_end =
        write_shortened(buffer, area, text_x, y, instruction.text, text_room, look.text_style);
    // No tag when the text room could not hold all of it.
    if (instruction.status != InstructionStatus::Cached || text_room < kCachedTag.size()) {
        return;
    }
    // Right after the text, but pulled left so the whole tag fits; never over the mark.
    const auto tag_x = std::min<std::uint16_t>(
        text_end, static_cast<std::uint16_t>(area.right() - kCachedTag.size()));
    write_in(buffer, area, tag_x, y, kCachedTag,
             Style{.fg = Color::Cyan, .add_modifier = Modifier::Dim});
}

}  // namespace

std::string elapsed_text(Clock::duration elapsed) {
    using std::chrono::duration_cast;
    // duration_cast truncates, so 12.39 seconds shows as "12.3s".
    const auto tenths = duration_cast<std::chrono::duration<long long, std::deci>>(elapsed).count();
    // Below 600 tenths, one minute, the time has one decimal; from then on it uses clock_text.
    if (tenths < 600) {
        return fmt::format("{}.{}s", tenths / 10, tenths % 10);
    }
    return clock_text(elapsed);
}

std::string clock_text(Clock::duration elapsed) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // For example 45 gives "45s", 125 gives "2m 05s" and 3725 gives "1h 02m"; seconds are not
    // shown past an hour.
    if (seconds < 60) {
        return fmt::format("{}s", seconds);
    }
    if (seconds < 3600) {
        return fmt::format("{}m {:02}s", seconds / 60, seconds % 60);
    }
    return fmt::format("{}h {:02}m", seconds / 3600, seconds % 3600 / 60);
}

void instruction_list(std::span<const InstructionProgress> instructions, std::size_t current,
                      termui::Rect area, termui::Buffer& buffer) {
    if (area.height == 0) {
        return;
    }
    const std::size_t rows = area.height;
    const std::size_t count = instructions.size();
    const std::size_t first = first_shown(count, rows, current);
    const std::size_t end = std::min(count, first + rows);
    // For example, rows 9 to 16 of 20 give "(16/20)": the count of rows through the last one
    // shown.
    const auto indicator = fmt::format("({}/{})", end, count);
    auto y = area.y;
    for (std::size_t i = first; i < end; ++i) {
        termui::Rect row{area.x, y, area.width, 1};
        // The top row leaves the indicator its columns, so a time moves left of it.
        if (i == first && count > rows && area.width > indicator.size() + 1) {
            row.width = static_cast<std::uint16_t>(area.width - indicator.size() - 1);
        }
        draw_row(instructions[i], row, y++, buffer);
    }
    if (count > rows) {
        // When the area is not wider than the indicator, the indicator starts at the left edge and
        // is cut at the right.
        const auto x = area.width > indicator.size()
                           ? static_cast<std::uint16_t>(area.right() - indicator.size())
                           : area.x;
        write_in(buffer, area, x, area.y, indicator, Style{.fg = Color::DarkGray});
    }
}

}  // namespace kelvo::builder::tui
