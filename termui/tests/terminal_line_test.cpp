#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "termui/unicode.hpp"

namespace termui {
namespace {

TEST(AsTerminalShows, TabsAndCarriageReturns) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"plain text", "plain text"},
        {"ok  \tpkg\t0.01s", "ok      pkg     0.01s"},
        {"\tindented", "        indented"},
        {"exactly8\tnext", "exactly8        next"},
        // Wide characters take two columns before the tab stop.
        {"漢字\tx", "漢字    x"},
        {" 10%\r 55%\r100% done", "100% done"},
        {"downloading\r", "downloading"},
        {"\r\r", ""},
        {"", ""},
        // Other control characters are left for the buffer to draw safely.
        {"bell\x07", "bell\x07"},
    };
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(as_terminal_shows(line), shown) << line;
    }
}

}  // namespace
}  // namespace termui
