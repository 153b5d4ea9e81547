/*
 * Checks that each screen-mode helper writes exactly its escape sequence, capturing the bytes
 * through string_output.
 */
#include "termui/screen_modes.hpp"

#include <gtest/gtest.h>

namespace termui {
namespace {

TEST(ScreenModes, WriteTheirSequences) {
    // The pointer type requires every helper to take an Output and return an error code on
    // failure, so all six run through the same loop.
    const std::pair<std::expected<void, std::error_code> (*)(const Output&), std::string_view>
        cases[] = {
            {enter_alternate_screen, "\x1b[?1049h"},
            {leave_alternate_screen, "\x1b[?1049l"},
            {enable_mouse_capture, "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h"},
            {disable_mouse_capture, "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l"},
            {enable_bracketed_paste, "\x1b[?2004h"},
            {disable_bracketed_paste, "\x1b[?2004l"},
        };
    for (const auto& [write, expected] : cases) {
        // A fresh string for each helper, so each comparison sees only that helper's bytes.
        std::string written;
        ASSERT_TRUE(write(string_output(written)));
        EXPECT_EQ(written, expected);
    }
}

}  // namespace
}  // namespace termui
