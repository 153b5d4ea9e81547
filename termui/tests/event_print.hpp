/*
 * GoogleTest printers for each event type, so a failed comparison shows readable fields. Enum
 * fields are printed as integers and the character as a hexadecimal code point.
 */
#pragma once
// Readable events in test failures.

#include <gtest/gtest.h>

#include <ostream>

#include "termui/event.hpp"

namespace termui {

inline void PrintTo(const KeyEvent& key, std::ostream* os) {
    *os << "Key { code: " << static_cast<int>(key.code) << ", ch: U+" << std::hex
        << static_cast<std::uint32_t>(key.ch) << std::dec << ", number: " << int{key.number}
        << ", modifiers: " << static_cast<int>(key.modifiers) << " }";
}

inline void PrintTo(const MouseEvent& mouse, std::ostream* os) {
    *os << "Mouse { kind: " << static_cast<int>(mouse.kind)
        << ", button: " << static_cast<int>(mouse.button) << ", column: " << mouse.column
        << ", row: " << mouse.row << ", modifiers: " << static_cast<int>(mouse.modifiers) << " }";
}

inline void PrintTo(const PasteEvent& paste, std::ostream* os) {
    *os << "Paste " << testing::PrintToString(paste.text);
}

inline void PrintTo(const FocusGained&, std::ostream* os) {
    *os << "FocusGained";
}
inline void PrintTo(const FocusLost&, std::ostream* os) {
    *os << "FocusLost";
}

}  // namespace termui
