#pragma once
// What the terminal reports: keys, mouse, focus changes and pastes. Size changes are not
// events: the drawing surface reads the size before every frame.

#include <cstdint>
#include <string>
#include <variant>

namespace termui {

enum class KeyModifiers : std::uint8_t {
    None = 0,
    Shift = 1 << 0,
    Alt = 1 << 1,
    Control = 1 << 2,
};

constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
    return static_cast<KeyModifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr KeyModifiers operator&(KeyModifiers a, KeyModifiers b) {
    return static_cast<KeyModifiers>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool contains(KeyModifiers set, KeyModifiers flags) {
    return (set & flags) == flags;
}

enum class KeyCode : std::uint8_t {
    Char,
    Enter,
    Esc,
    Backspace,
    Tab,
    BackTab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F,
};

// The decoder reports presses only (terminals without extended keyboard reporting do not
// tell the others apart); handlers check the kind so that stays their decision.
enum class KeyEventKind : std::uint8_t { Press, Repeat, Release };

struct KeyEvent {
    KeyCode code = KeyCode::Char;
    char32_t ch = 0;          // the character, for KeyCode::Char
    std::uint8_t number = 0;  // 1 to 12, for KeyCode::F
    KeyModifiers modifiers = KeyModifiers::None;
    KeyEventKind kind = KeyEventKind::Press;

    static KeyEvent key(KeyCode code, KeyModifiers modifiers = KeyModifiers::None) {
        return KeyEvent{.code = code, .modifiers = modifiers};
    }
    static KeyEvent character(char32_t ch, KeyModifiers modifiers = KeyModifiers::None) {
        return KeyEvent{.code = KeyCode::Char, .ch = ch, .modifiers = modifiers};
    }
    static KeyEvent function(std::uint8_t number, KeyModifiers modifiers = KeyModifiers::None) {
        return KeyEvent{.code = KeyCode::F, .number = number, .modifiers = modifiers};
    }

    bool operator==(const KeyEvent&) const = default;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right };

enum class MouseEventKind : std::uint8_t {
    Down,
    Up,
    Drag,
    Moved,
    ScrollUp,
    ScrollDown,
    ScrollLeft,
    ScrollRight,
};

struct MouseEvent {
    MouseEventKind kind = MouseEventKind::Moved;
    MouseButton button = MouseButton::Left;  // for Down, Up and Drag
    std::uint16_t column = 0;                // from 0
    std::uint16_t row = 0;                   // from 0
    KeyModifiers modifiers = KeyModifiers::None;

    bool operator==(const MouseEvent&) const = default;
};

struct FocusGained {
    bool operator==(const FocusGained&) const = default;
};

struct FocusLost {
    bool operator==(const FocusLost&) const = default;
};

struct PasteEvent {
    std::string text;

    bool operator==(const PasteEvent&) const = default;
};

using Event = std::variant<KeyEvent, MouseEvent, FocusGained, FocusLost, PasteEvent>;

}  // namespace termui
