#pragma once
// The start screen: the Kelvo banner, what buildah there is, and the menu of the program's
// four entries.

#include <array>
#include <cstddef>
#include <string_view>

#include "buildah_status.hpp"
#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "views/view_action.hpp"

namespace kelvo::cli {

struct MenuEntry {
    std::string_view label;
    std::string_view description;
    ViewAction opens;
};

inline constexpr std::array<MenuEntry, 4> kMenuEntries{{
    {"Build Image", "Interactive image build wizard", ViewAction::OpenBuild},
    {"Validate", "Validate a Dockerfile or KImagefile", ViewAction::OpenValidate},
    {"Runtimes", "Browse available runtime templates", ViewAction::OpenRuntimes},
    {"Quit", "Exit kelvo-cli", ViewAction::Quit},
}};

// The state of the main menu view; every return to the menu starts at the first entry.
struct MainMenu {
    std::size_t selected = 0;
    // Shown under the subtitle, so that a missing buildah is known before a build fails.
    BuildahStatus buildah{};

    // Moves the selection (no wrap-around); Enter opens the selected entry, q and Esc quit.
    ViewAction handle_key(const termui::KeyEvent& key);

    void render(termui::Rect area, termui::Buffer& buffer) const;
};

}  // namespace kelvo::cli
