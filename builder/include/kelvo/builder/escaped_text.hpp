#pragma once
// Text made ready to sit between double quotes, for JSON that buildah reads and for the debug
// text of values. The two differ only in how other control characters are written.

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::builder {

enum class ControlEscapes {
    // \u00XX for every other character below U+0020: a raw one makes JSON invalid, and buildah
    // would then silently run a whole exec form through a shell instead.
    Json,
    // \0, and \u{x} for every other control character, DEL and the C1 controls included, so
    // that a debug text shows each of them.
    Debug,
};

// Backslash, double quote, line feed, carriage return and tab as their short escapes; other
// control characters as `controls` says; everything else as it is.
inline std::string escaped_text(std::string_view text, ControlEscapes controls) {
    // C1 control characters U+0080..U+009F are encoded as 0xC2 0x80..0x9F.
    const auto is_c1_control = [&](std::size_t at) {
        if (static_cast<unsigned char>(text[at]) != 0xC2 || at + 1 >= text.size()) {
            return false;
        }
        const auto next = static_cast<unsigned char>(text[at + 1]);
        return next >= 0x80 && next <= 0x9F;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (controls == ControlEscapes::Json) {
            out += byte < 0x20 ? fmt::format("\\u{:04x}", byte) : std::string(1, c);
        } else if (c == '\0') {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else if (is_c1_control(i)) {
            ++i;
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i]));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kelvo::builder
