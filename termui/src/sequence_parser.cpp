/*
 * Reads one terminal input event from the front of a byte string. parse_event sends plain bytes to
 * parse_plain and escape sequences to parse_csi, parse_ss3 or alt_key. interpret_csi maps a
 * complete control sequence to a key, a mouse report, a focus change or a paste. Each result says
 * how many bytes it took, and length 0 asks the caller for more. give_up reads such a stalled
 * prefix once no more bytes will come.
 */
#include "sequence_parser.hpp"

#include <algorithm>
#include <kelvo/platform/utf8.hpp>
#include <string>
#include <vector>

namespace termui::detail {
namespace {

constexpr char esc = '\x1b';
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";
// A control sequence this long without its final byte is garbage, not a slow terminal.
constexpr std::size_t max_sequence_length = 64;
// A paste this long without its end is delivered as it stands, so memory stays bounded.
constexpr std::size_t max_paste_length = 1 << 20;

Parsed key(std::size_t length, KeyCode code, KeyModifiers modifiers = KeyModifiers::None) {
    return {length, KeyEvent::key(code, modifiers)};
}

Parsed character(std::size_t length, char32_t ch, KeyModifiers modifiers = KeyModifiers::None) {
    return {length, KeyEvent::character(ch, modifiers)};
}

Parsed swallowed(std::size_t length) {
    return {length, std::nullopt};
}

// A key that is not an escape sequence: a control byte or a UTF-8 character.
Parsed parse_plain(std::string_view bytes) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    switch (byte) {
        case 0x0D:
            return key(1, KeyCode::Enter);
        case 0x09:
            return key(1, KeyCode::Tab);
        // Terminals send either for the Backspace key.
        case 0x7F:
        case 0x08:
            return key(1, KeyCode::Backspace);
        case 0x00:
            return character(1, U' ', KeyModifiers::Control);
        default:
            break;
    }
    // Ctrl+letter: 0x03 gives Ctrl+c. Bytes 0x08, 0x09 and 0x0D were already caught above as keys.
    if (byte <= 0x1A) {
        return character(1, U'a' + (byte - 1), KeyModifiers::Control);
    }
    if (byte >= 0x1C && byte <= 0x1F) {
        // 0x1C..0x1F give Ctrl+4..Ctrl+7.
        return character(1, U'4' + (byte - 0x1C), KeyModifiers::Control);
    }
    if (byte < 0x80) {
        return character(1, byte);
    }
    const auto decoded = kelvo::platform::decode_utf8(bytes);
    if (decoded.valid) {
        return character(decoded.length, decoded.code_point);
    }
    // The text ends inside a well-begun character: wait for the rest.
    const bool truncated = decoded.length == bytes.size() && byte >= 0xC2 && byte <= 0xF4;
    return truncated ? Parsed{} : character(decoded.length, U'\uFFFD');
}

KeyModifiers modifiers_from_parameter(unsigned value) {
    // The parameter is 1 plus a bit mask: 5 gives mask 4, and 0 or 1 give none. Only the low three
    // bits are kept.
    const unsigned mask = value > 0 ? value - 1 : 0;
    return static_cast<KeyModifiers>(mask & 0x7);
}

KeyModifiers modifiers_from_button(unsigned cb) {
    // Bits 4, 8 and 16 of the button code are Shift, Alt and Control.
    auto modifiers = KeyModifiers::None;
    if ((cb & 4) != 0) {
        modifiers = modifiers | KeyModifiers::Shift;
    }
    if ((cb & 8) != 0) {
        modifiers = modifiers | KeyModifiers::Alt;
    }
    if ((cb & 16) != 0) {
        modifiers = modifiers | KeyModifiers::Control;
    }
    return modifiers;
}

std::uint16_t coordinate(unsigned one_based) {
    // Converts from 1-based to 0-based. 0 stays 0, and large values are capped at 0xFFFF.
    return static_cast<std::uint16_t>(one_based > 0 ? std::min(one_based - 1, 0xFFFFu) : 0);
}

// The mouse report's button code `cb`, 1-based position, and whether the button went up.
Parsed mouse(std::size_t length, unsigned cb, unsigned x, unsigned y, bool released) {
    // The button number is the low two bits plus bits 6 and 7 moved down to 4 and 8. cb 64 gives 4
    // (wheel up), and cb 65 gives 5. Bit 32 marks motion.
    const unsigned button = (cb & 0x3) | ((cb & 0xC0) >> 4);
    const bool dragging = (cb & 0x20) != 0;
    MouseEvent event{
        .column = coordinate(x), .row = coordinate(y), .modifiers = modifiers_from_button(cb)};
    if (button <= 2) {
        event.button = static_cast<MouseButton>(button);
        event.kind = dragging ? MouseEventKind::Drag
                              : (released ? MouseEventKind::Up : MouseEventKind::Down);
    } else if (button == 3 && !dragging) {
        // The X10 encoding reports a release without saying which button.
        event.kind = MouseEventKind::Up;
    } else if (button <= 5 && dragging) {
        // Buttons 3 to 5 with the motion bit set: movement without a press.
        event.kind = MouseEventKind::Moved;
    } else if (button >= 4 && button <= 7) {
        static constexpr MouseEventKind wheel[] = {
            MouseEventKind::ScrollUp, MouseEventKind::ScrollDown, MouseEventKind::ScrollLeft,
            MouseEventKind::ScrollRight};
        event.kind = wheel[button - 4];
    } else {
        // Button numbers 8 and above, and 6 or 7 while moving, are dropped.
        return swallowed(length);
    }
    return {length, event};
}

// The numbers of a parameter string such as "1;5"; empty ones are 0. Nothing when it holds
// anything but digits and semicolons.
std::optional<std::vector<unsigned>> numbers(std::string_view parameters) {
    // Starts with one 0, so an empty string yields {0}. "1;5" gives {1, 5} and ";" gives {0, 0}.
    // Each number caps at 99999 so it cannot overflow.
    std::vector<unsigned> values{0};
    for (const char c : parameters) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = std::min(values.back() * 10 + static_cast<unsigned>(c - '0'), 99999u);
        } else {
            return std::nullopt;
        }
    }
    return values;
}

Parsed tilde_key(std::size_t length, unsigned number, KeyModifiers modifiers) {
    switch (number) {
        case 1:
        case 7:
            return key(length, KeyCode::Home, modifiers);
        case 2:
            return key(length, KeyCode::Insert, modifiers);
        case 3:
            return key(length, KeyCode::Delete, modifiers);
        case 4:
        case 8:
            return key(length, KeyCode::End, modifiers);
        case 5:
            return key(length, KeyCode::PageUp, modifiers);
        case 6:
            return key(length, KeyCode::PageDown, modifiers);
        default:
            break;
    }
    // F1..F12 are 11..15, 17..21, 23, 24: the gaps are historical.
    static constexpr std::uint8_t function_keys[] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
    // 15 maps to index 4, which is F5. 16 hits a 0 entry and is swallowed.
    if (number >= 11 && number <= 24 && function_keys[number - 11] != 0) {
        return {length, KeyEvent::function(function_keys[number - 11], modifiers)};
    }
    return swallowed(length);
}

Parsed final_key(std::size_t length, char final, KeyModifiers modifiers) {
    switch (final) {
        case 'A':
            return key(length, KeyCode::Up, modifiers);
        case 'B':
            return key(length, KeyCode::Down, modifiers);
        case 'C':
            return key(length, KeyCode::Right, modifiers);
        case 'D':
            return key(length, KeyCode::Left, modifiers);
        case 'H':
            return key(length, KeyCode::Home, modifiers);
        case 'F':
            return key(length, KeyCode::End, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // P..S are F1..F4, so 'R' gives 3.
            return {length,
                    KeyEvent::function(static_cast<std::uint8_t>(final - 'P' + 1), modifiers)};
        default:
            return swallowed(length);
    }
}

// A complete control sequence ESC [ `parameters` `final`, `length` bytes long.
Parsed interpret_csi(std::string_view bytes, std::size_t length, std::string_view parameters,
                     char final) {
    // A mouse report with decimal fields: it needs exactly three numbers, and a final 'm' means
    // release.
    if (parameters.starts_with('<')) {
        const auto values = numbers(parameters.substr(1));
        if (!values || values->size() != 3 || (final != 'M' && final != 'm')) {
            return swallowed(length);
        }
        return mouse(length, (*values)[0], (*values)[1], (*values)[2], final == 'm');
    }
    const auto values = numbers(parameters);
    if (!values) {
        return swallowed(length);
    }
    const auto& v = *values;
    // The content is everything between the header and paste_end, and the event takes both
    // markers. While the end is missing it waits, and once the bytes after the header pass
    // max_paste_length it hands over to give_up.
    if (final == '~' && v[0] == 200) {
        const auto end = bytes.find(paste_end, length);
        if (end == std::string_view::npos) {
            return bytes.size() - length > max_paste_length ? give_up(bytes) : Parsed{};
        }
        return {end + paste_end.size(),
                PasteEvent{std::string(bytes.substr(length, end - length))}};
    }
    if (final == 'M') {
        // Decimal mouse report: the button code still carries the offset of 32, so codes below 32
        // are dropped.
        if (v.size() != 3 || v[0] < 32) {
            return swallowed(length);
        }
        return mouse(length, v[0] - 32, v[1], v[2], false);
    }
    // Focus reports count only when there are no parameters.
    if (parameters.empty() && final == 'I') {
        return {length, FocusGained{}};
    }
    if (parameters.empty() && final == 'O') {
        return {length, FocusLost{}};
    }
    if (final == 'Z') {
        return key(length, KeyCode::BackTab, KeyModifiers::Shift);
    }
    // "1;5A" takes mask 4 from the second number, and a missing second number means no modifiers.
    const auto modifiers = v.size() > 1 ? modifiers_from_parameter(v[1]) : KeyModifiers::None;
    if (final == '~') {
        return tilde_key(length, v[0], modifiers);
    }
    return final_key(length, final, modifiers);
}

// ESC [ … : X10 mouse reports carry raw bytes; everything else is a control sequence of
// parameter bytes, intermediate bytes and a final byte.
Parsed parse_csi(std::string_view bytes) {
    // With fewer than 3 bytes, the kind of sequence cannot be known yet.
    if (bytes.size() < 3) {
        return {};
    }
    // ESC [ M directly means three raw bytes follow, each offset by 32. Any byte below 32 drops
    // all 6 bytes.
    if (bytes[2] == 'M') {
        if (bytes.size() < 6) {
            return {};
        }
        const auto cb = static_cast<unsigned char>(bytes[3]);
        const auto x = static_cast<unsigned char>(bytes[4]);
        const auto y = static_cast<unsigned char>(bytes[5]);
        if (cb < 32 || x < 32 || y < 32) {
            return swallowed(6);
        }
        return mouse(6, cb - 32u, x - 32u, y - 32u, false);
    }
    std::size_t i = 2;
    // Parameter bytes are 0x30..0x3F, then intermediate bytes 0x20..0x2F, then the final byte.
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
        ++i;
    }
    const std::size_t parameters_end = i;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
        ++i;
    }
    // "ESC[1;5" waits for more bytes, and after 64 such bytes they are swallowed.
    if (i == bytes.size()) {
        return i >= max_sequence_length ? swallowed(i) : Parsed{};
    }
    const char final = bytes[i];
    if (final < 0x40 || final > 0x7E) {
        // Cut short by something else (often a key pressed meanwhile): drop the start only.
        return swallowed(i);
    }
    // A sequence with intermediate bytes is swallowed whole, final byte included.
    if (parameters_end != i) {
        return swallowed(i + 1);
    }
    // In "ESC[1;5A" the final 'A' is at index 6, so the length is 7 and the parameters are "1;5".
    return interpret_csi(bytes, i + 1, bytes.substr(2, i - 2), final);
}

Parsed parse_ss3(std::string_view bytes) {
    if (bytes.size() < 3) {
        return {};
    }
    switch (bytes[2]) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'H':
        case 'F':
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return final_key(3, bytes[2], KeyModifiers::None);
        default:
            // Any other third byte makes ESC O read as Alt+O. Only 2 bytes are taken, so the third
            // byte is read as its own event.
            return character(2, U'O', KeyModifiers::Alt);
    }
}

// ESC followed by a key that is not the start of a sequence: that key with Alt.
Parsed alt_key(std::string_view bytes) {
    Parsed inner = parse_plain(bytes.substr(1));
    // A truncated character after ESC is waited for, just as it would be without the ESC.
    if (inner.length == 0) {
        return {};
    }
    // parse_plain returns a KeyEvent whenever its length is nonzero, so this std::get holds.
    auto& pressed = std::get<KeyEvent>(*inner.event);
    pressed.modifiers = pressed.modifiers | KeyModifiers::Alt;
    ++inner.length;
    return inner;
}

}  // namespace

Parsed parse_event(std::string_view bytes) {
    if (bytes[0] != esc) {
        return parse_plain(bytes);
    }
    // A lone ESC may begin a sequence, so it waits and the caller's timeout decides what it
    // becomes.
    if (bytes.size() == 1) {
        return {};
    }
    switch (bytes[1]) {
        case '[':
            return parse_csi(bytes);
        case 'O':
            return parse_ss3(bytes);
        // For ESC ESC, the first byte alone is the Esc key and the second starts the next event.
        case esc:
            return key(1, KeyCode::Esc);
        default:
            return alt_key(bytes);
    }
}

Parsed give_up(std::string_view bytes) {
    if (bytes.starts_with(paste_start)) {
        // The start marker is dropped, and all the bytes after it become the paste.
        return {bytes.size(), PasteEvent{std::string(bytes.substr(paste_start.size()))}};
    }
    // Without a leading ESC, the stalled prefix is a truncated UTF-8 character, and all its bytes
    // become one U+FFFD.
    if (bytes[0] != esc) {
        return character(bytes.size(), U'\uFFFD');
    }
    // ESC [ or ESC O that went no further were typed as Alt+[ and Alt+O.
    if (bytes.size() > 1) {
        // Takes 2 bytes, so whatever follows ESC [ is parsed afresh. If the byte after ESC begins
        // an unfinished character, the lone Esc below is used instead.
        if (Parsed typed = alt_key(bytes.substr(0, 2)); typed.length > 0) {
            return typed;
        }
    }
    return key(1, KeyCode::Esc);
}

}  // namespace termui::detail
