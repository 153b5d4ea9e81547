#pragma once
// Colours, text attributes and the style that combines them.

#include <cstdint>
#include <optional>

namespace termui {

// The sixteen basic terminal colours, plus Reset for the terminal's own default.
enum class Color : std::uint8_t {
    Reset,
    Black,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    Gray,
    DarkGray,
    LightRed,
    LightGreen,
    LightYellow,
    LightBlue,
    LightMagenta,
    LightCyan,
    White,
};

// Text attributes as bit flags; combine with |.
enum class Modifier : std::uint16_t {
    None = 0,
    Bold = 1 << 0,
    Dim = 1 << 1,
    Italic = 1 << 2,
    Underlined = 1 << 3,
    SlowBlink = 1 << 4,
    RapidBlink = 1 << 5,
    Reversed = 1 << 6,
    Hidden = 1 << 7,
    CrossedOut = 1 << 8,
};

constexpr Modifier operator|(Modifier a, Modifier b) {
    return static_cast<Modifier>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr Modifier operator&(Modifier a, Modifier b) {
    return static_cast<Modifier>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
constexpr Modifier operator~(Modifier a) {
    return static_cast<Modifier>(~static_cast<std::uint16_t>(a) & 0x1FF);
}
constexpr Modifier& operator|=(Modifier& a, Modifier b) {
    return a = a | b;
}
// True when every flag of `flags` is set in `set`.
constexpr bool contains(Modifier set, Modifier flags) {
    return (set & flags) == flags;
}

// A change to apply to a cell: colours left empty and modifiers in neither set keep the
// cell's own. Build one with designated initializers:
// `Style{.fg = Color::Cyan, .add_modifier = Modifier::Bold}`.
struct Style {
    std::optional<Color> fg{};
    std::optional<Color> bg{};
    Modifier add_modifier = Modifier::None;
    Modifier sub_modifier = Modifier::None;

    // This style with `other` laid over it: other's colours win where set, and its
    // added/removed modifiers override ours.
    [[nodiscard]] Style patch(const Style& other) const;

    bool operator==(const Style&) const = default;
};

}  // namespace termui
