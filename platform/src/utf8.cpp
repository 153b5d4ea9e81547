/*
 * Decodes and encodes UTF-8 by hand, accepting only the well-formed sequences of the Unicode
 * Standard. lead_info turns a lead byte into a sequence length, the allowed range of the second
 * byte and the lead's payload bits. decode_utf8 checks the following bytes against that and builds
 * the code point. is_valid_utf8 and to_utf8_lossy walk a string with decode_utf8, and
 * to_utf8_lossy writes replacements through append_utf8.
 */
#include <algorithm>
#include <kelvo/platform/utf8.hpp>

namespace kelvo::platform {

namespace {

struct LeadInfo {
    std::size_t length;
    unsigned char second_low;   // range of the second byte, which is narrower than 80..BF
    unsigned char second_high;  // after some lead bytes (no overlongs, no surrogates)
    // Payload bits of the lead byte, the top of the code point before the continuation bytes are
    // shifted in.
    char32_t bits;
};

// Well-formed sequences as tabulated in the Unicode Standard, chapter 3 (Table 3-7).
LeadInfo lead_info(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF, char32_t(lead & 0x1F)};
    }
    // E0 and ED are tested before the E1..EF range so they keep their narrower second-byte ranges:
    // A0..BF shuts out overlong forms, and 80..9F shuts out surrogates.
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF, char32_t(lead & 0x0F)};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F, char32_t(lead & 0x0F)};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF, char32_t(lead & 0x0F)};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF, char32_t(lead & 0x07)};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF, char32_t(lead & 0x07)};
    }
    // F4 with 80..8F as the second byte caps code points at U+10FFFF; F5 and above, C0, C1 and
    // continuation bytes fall through to length 0.
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F, char32_t(lead & 0x07)};
    }
    return {0, 0, 0, 0};
}

}  // namespace

DecodedChar decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const LeadInfo info = lead_info(lead);
    if (info.length == 0) {
        return {replacement_character, 1, false};
    }
    char32_t code_point = info.bits;
    for (std::size_t i = 1; i < info.length; ++i) {
        if (i >= bytes.size()) {
            // On a cut or bad sequence the length is the number of bytes that formed a valid
            // prefix, so the caller skips just those. "\xE2\x82" followed by the end yields length
            // 2; "\xE0\x80" yields 1, because 80 is below A0.
            return {replacement_character, i, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const unsigned char low = i == 1 ? info.second_low : 0x80;
        const unsigned char high = i == 1 ? info.second_high : 0xBF;
        if (byte < low || byte > high) {
            return {replacement_character, i, false};
        }
        // For E2 82 AC: bits start at 2, then become 0x82, then 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, info.length, true};
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const DecodedChar decoded = decode_utf8(bytes);
        if (!decoded.valid) {
            return false;
        }
        bytes.remove_prefix(decoded.length);
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        // Plain ASCII, most of any output, goes over in one piece.
        const auto ascii_end = std::ranges::find_if(
            bytes, [](char byte) { return (static_cast<unsigned char>(byte) & 0x80U) != 0; });
        const auto ascii = static_cast<std::size_t>(ascii_end - bytes.begin());
        out.append(bytes.substr(0, ascii));
        bytes.remove_prefix(ascii);
        // decode_utf8 reads its first byte unchecked, so it is only called on a non-empty view.
        if (bytes.empty()) {
            break;
        }
        const DecodedChar decoded = decode_utf8(bytes);
        if (decoded.valid) {
            out.append(bytes.substr(0, decoded.length));
        } else {
            // Each ill-formed prefix becomes one replacement character, so "\xE2\x82A" becomes a
            // replacement followed by "A".
            append_utf8(out, replacement_character);
        }
        bytes.remove_prefix(decoded.length);
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form and are written as the replacement
    // character.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = replacement_character;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes for U+10000..U+10FFFF: 0x1F600 gives F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string path_to_display(const std::filesystem::path& path) {
    // On POSIX, native() is the raw byte string, so names that are not UTF-8 still show, with
    // replacements.
    return to_utf8_lossy(path.native());
}

}  // namespace kelvo::platform
