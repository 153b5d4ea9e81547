// A text drawn a window at a time shows exactly what the whole text wrapped and scrolled
// would show.

#include "widgets/wrapped_text.hpp"

#include <gtest/gtest.h>

#include "termui/paragraph.hpp"

namespace kelvo::cli {
namespace {

TEST(WrappedText, EveryWindowMatchesTheWholeTextWrappedAndScrolled) {
    const termui::Text text(
        "first line that wraps at a narrow width\n"
        "\n"
        "x\n"
        "abcdefghijklmnopqrstuvwxyz0123456789\n"
        "  indented words go on for a while\n"
        "last");
    const struct {
        std::uint16_t width;
        std::uint16_t height;
    } sizes[] = {{10, 3}, {10, 1}, {7, 4}, {40, 2}, {1, 5}};
    for (const auto& size : sizes) {
        WrappedText wrapped(text.lines);
        const std::size_t rows = wrapped.rows(size.width);
        EXPECT_EQ(rows, termui::Paragraph(text).wrap().line_count(size.width));
        // One past the end as well: nothing is left to show there.
        for (std::size_t first = 0; first <= rows; ++first) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << " from " << first);
            const termui::Rect area{0, 0, size.width, size.height};
            termui::Buffer expected(area);
            termui::Paragraph(text)
                .wrap()
                .scroll(static_cast<std::uint16_t>(first))
                .render(area, expected);
            termui::Buffer window(area);
            wrapped.render(first, area, window);
            EXPECT_EQ(window, expected);
        }
    }
}

}  // namespace
}  // namespace kelvo::cli
