#pragma once
// Key tests shared by the views. Views look at the key code and the character only, never at
// modifiers, so Ctrl+J moves down like j.

#include "termui/event.hpp"

namespace kelvo::cli {

inline bool is_char(const termui::KeyEvent& key, char32_t ch) {
    return key.code == termui::KeyCode::Char && key.ch == ch;
}

inline bool is_up(const termui::KeyEvent& key) {
    return key.code == termui::KeyCode::Up || is_char(key, U'k');
}

inline bool is_down(const termui::KeyEvent& key) {
    return key.code == termui::KeyCode::Down || is_char(key, U'j');
}

}  // namespace kelvo::cli
