#include "views/main_menu_view.hpp"

#include <algorithm>
#include <string>

#include "keys.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace kelvo::cli {
namespace {

using termui::Color;
using termui::Modifier;
using termui::Style;

constexpr Style kDarkGray{.fg = Color::DarkGray};
constexpr Style kBannerStyle{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
constexpr Style kSelectedEntry{.fg = Color::Cyan, .add_modifier = Modifier::Bold};
constexpr Style kOtherEntry{.fg = Color::White};

// "Kelvo" in figlet's big font. The lines are of equal width so that centring each line on
// its own keeps the letters aligned; the first line feed only lines the art up here.
constexpr std::string_view kBanner =
    "\n"
    " _  __       _               \n"
    "| |/ /      | |              \n"
    "| ' /   ___ | |__   __  ___  \n"
    "|  <   / _ \\| |\\ \\ / / / _ \\ \n"
    "| . \\ |  __/| | \\ V / | (_) |\n"
    "|_|\\_\\ \\___||_|  \\_/   \\___/ ";

std::string_view banner_art() {
    std::string_view art = kBanner;
    art.remove_prefix(std::min(art.find_first_not_of('\n'), art.size()));
    return art;
}

// Writes `text` on one row of `area`, `column` cells in, cut at the area's right edge.
void write_row(const termui::Rect& area, std::size_t row, std::uint16_t column,
               std::string_view text, const Style& style, termui::Buffer& buffer) {
    if (row >= area.height || column >= area.width) {
        return;
    }
    buffer.set_stringn(area.x + column, static_cast<std::uint16_t>(area.y + row), text,
                       area.width - column, style);
}

// Two rows per entry, its label and then its description; rows below the box are left out.
void render_menu_box(const MainMenu& menu, const termui::Rect& area, termui::Buffer& buffer) {
    const termui::Block box = termui::Block().title(" Menu ").border_style(kDarkGray);
    box.render(area, buffer);
    const termui::Rect inner = box.inner(area);
    for (std::size_t i = 0; i < kMenuEntries.size(); ++i) {
        const bool selected = i == menu.selected;
        const std::string label =
            std::string(selected ? " > " : "   ") + std::string(kMenuEntries[i].label);
        write_row(inner, 2 * i, 2, label, selected ? kSelectedEntry : kOtherEntry, buffer);
        Style description = kDarkGray;
        if (!selected) {
            description.add_modifier = Modifier::Dim;
        }
        write_row(inner, 2 * i + 1, 5, kMenuEntries[i].description, description, buffer);
    }
}

void render_centred(std::string_view text, const Style& style, const termui::Rect& area,
                    termui::Buffer& buffer) {
    termui::Paragraph(termui::Text(text, style))
        .alignment(termui::Alignment::Center)
        .render(area, buffer);
}

// Wrapped over the rows it has: the general install guidance runs to several lines, which
// read on as one text here.
void render_buildah_status(const BuildahStatus& status, const termui::Rect& area,
                           termui::Buffer& buffer) {
    std::string text = status.text;
    std::ranges::replace(text, '\n', ' ');
    Style style = kDarkGray;
    if (status.state == BuildahStatus::State::Found) {
        style = Style{.fg = Color::Green};
    } else if (status.state == BuildahStatus::State::Unusable) {
        style = Style{.fg = Color::Yellow};
    }
    termui::Paragraph(termui::Text(text, style))
        .alignment(termui::Alignment::Center)
        .wrap()
        .render(area, buffer);
}

}  // namespace

ViewAction MainMenu::handle_key(const termui::KeyEvent& key) {
    if (is_up(key)) {
        if (selected > 0) {
            --selected;
        }
    } else if (is_down(key)) {
        if (selected + 1 < kMenuEntries.size()) {
            ++selected;
        }
    } else if (key.code == termui::KeyCode::Enter) {
        if (selected < kMenuEntries.size()) {
            return kMenuEntries[selected].opens;
        }
    } else if (key.code == termui::KeyCode::Esc || is_char(key, U'q')) {
        return ViewAction::Quit;
    }
    return ViewAction::Stay;
}

void MainMenu::render(termui::Rect area, termui::Buffer& buffer) const {
    const termui::Block frame = termui::Block().title(" kelvo-cli ").border_style(kDarkGray);
    frame.render(area, buffer);
    using termui::Length;
    using termui::Min;
    // Banner, subtitle, buildah's status, menu, space, footer.
    const auto rows =
        termui::Layout::vertical({Length{7}, Length{1}, Length{2}, Min{10}, Length{1}, Length{1}})
            .split(frame.inner(area));
    render_centred(banner_art(), kBannerStyle, rows[0], buffer);
    render_centred("Container Image Builder", kDarkGray, rows[1], buffer);
    render_buildah_status(buildah, rows[2], buffer);
    render_menu_box(*this, rows[3], buffer);
    render_centred("Press ? for help | q to quit", kDarkGray, rows[5], buffer);
}

}  // namespace kelvo::cli
