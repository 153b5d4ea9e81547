// NO_COLOR: whole frames without colours, the selection still marked.

#include "no_color.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "named_keys.hpp"
#include "screen_rows.hpp"
#include "temp_tree.hpp"

namespace kelvo::cli {
namespace {

using termui::Buffer;
using termui::Color;
using termui::KeyEvent;
using termui::Modifier;
using termui::Rect;
using testing::kDown;
using testing::kEnter;
using testing::screen_rows;

// Only a null pointer or an empty string keep colours on; any other value turns them off,
// including "0".
TEST(NoColor, AnyNonEmptyValueTurnsColoursOff) {
    EXPECT_TRUE(colours_wanted(nullptr));
    EXPECT_TRUE(colours_wanted(""));
    EXPECT_FALSE(colours_wanted("1"));
    EXPECT_FALSE(colours_wanted("0"));
}

// The same screens as with colours, every cell in the terminal's own colours; bold stays,
// and the rows a background marked as selected are in reverse video.
TEST(NoColor, ScreensKeepTheirTextBoldAndSelection) {
    testing::TempTree tree;
    tree.file("Dockerfile");
    // Each case gives the keys that lead to a screen, the one-row rectangle that must be in
    // reverse video, whether that row is bold too, and a cell that must be bold; an empty
    // rectangle means no cell may be reversed.
    const struct {
        const char* what;
        std::vector<KeyEvent> keys;
        Rect selected_cell;
        bool selected_bold;
        Rect bold_cell;
    } cases[] = {
        {"main menu", {}, {0, 0, 0, 0}, false, {7, 12, 1, 1}},
        {"runtimes table", {kDown, kDown, kEnter, kDown}, {2, 5, 76, 1}, false, {2, 2, 1, 1}},
        {"validate picker", {kDown, kEnter, kDown}, {2, 6, 14, 1}, true, {2, 6, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both apps start from the same tree and get the same keys, so use_colours(false) is the
        // only difference between them.
        App coloured(tree.root(), {});
        App plain(tree.root(), {});
        plain.use_colours(false);
        for (const auto& key : c.keys) {
            coloured.handle_key(key);
            plain.handle_key(key);
        }
        Buffer with(Rect{0, 0, 80, 24});
        coloured.render(with.area(), with);
        Buffer without(Rect{0, 0, 80, 24});
        plain.render(without.area(), without);

        // The text must match cell for cell; only the styling may differ.
        EXPECT_EQ(screen_rows(without), screen_rows(with));
        for (std::uint16_t y = 0; y < 24; ++y) {
            for (std::uint16_t x = 0; x < 80; ++x) {
                const auto& cell = *without.cell({x, y});
                // ASSERT ends the test at the first coloured cell instead of reporting every one
                // of the 1920 cells.
                ASSERT_EQ(std::pair(cell.fg, cell.bg), std::pair(Color::Reset, Color::Reset))
                    << x << "," << y;
                const bool selected = c.selected_cell.contains({x, y});
                // Reverse video must cover exactly the selected rectangle: a reversed cell outside
                // it fails just as a plain cell inside it does.
                EXPECT_EQ(contains(cell.modifier, Modifier::Reversed), selected) << x << "," << y;
            }
        }
        const auto& bold = *without.cell({c.bold_cell.x, c.bold_cell.y});
        EXPECT_TRUE(contains(bold.modifier, Modifier::Bold));
        // For the validate picker, the bold cell lies inside the selected row, so it must carry
        // exactly Bold and Reversed.
        if (c.selected_bold) {
            EXPECT_EQ(bold.modifier, Modifier::Bold | Modifier::Reversed);
        }
    }
}

}  // namespace
}  // namespace kelvo::cli
