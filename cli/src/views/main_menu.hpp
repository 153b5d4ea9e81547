#pragma once
// The start screen: the Kelvo banner and the menu of the program's four entries.

#include <array>
#include <cstddef>
#include <string_view>

#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"

namespace kelvo::cli {

// What a key on the main menu asks of the application.
enum class MenuAction {
    Stay,
    OpenBuild,
    OpenValidate,
    OpenRuntimes,
    Quit,
};

struct MenuEntry {
    std::string_view label;
    std::string_view description;
    MenuAction opens;
};

inline constexpr std::array<MenuEntry, 4> menu_entries{{
    {"Build Image", "Interactive image build wizard", MenuAction::OpenBuild},
    {"Validate", "Validate a Dockerfile or KImagefile", MenuAction::OpenValidate},
    {"Runtimes", "Browse available runtime templates", MenuAction::OpenRuntimes},
    {"Quit", "Exit kelvo-cli", MenuAction::Quit},
}};

// The state of the main menu view; every return to the menu starts at the first entry.
struct MainMenu {
    std::size_t selected = 0;
};

// Moves the selection (no wrap-around); Enter opens the selected entry, q and Esc quit.
MenuAction handle_main_menu_key(MainMenu& menu, const termui::KeyEvent& key);

void render_main_menu(const MainMenu& menu, const termui::Rect& area, termui::Buffer& buffer);

}  // namespace kelvo::cli
