/*
 * Text helpers on UTF-8 that use ICU for Unicode properties and decode_utf8 to step through the
 * bytes. to_lower maps case through ICU's root locale. trim_white_space strips Unicode White_Space
 * from both ends without copying. display_width adds up the terminal columns that code_point_width
 * gives each character.
 */
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <kelvo/platform/unicode_text.hpp>
#include <kelvo/platform/utf8.hpp>

namespace kelvo::platform {

std::string to_lower(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    // The root locale gives the same language-neutral case mapping whatever the process locale is.
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool is_white_space(char32_t code_point) {
    return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const DecodedChar first = decode_utf8(text);
        // An ill-formed first byte ends the scan, so bytes that do not decode are never trimmed.
        if (!first.valid || !is_white_space(first.code_point)) {
            break;
        }
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        // A character is at most four bytes: find where the last one starts.
        std::size_t start = text.size() - 1;
        // Steps back over continuation bytes (10xxxxxx), at most three. For a text ending in
        // "a\xC2\xA0", start moves from the A0 byte to C2, which decodes as U+00A0: a white-space
        // character of length 2, so both bytes go.
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const DecodedChar last = decode_utf8(text.substr(start));
        // If the decoded character does not end exactly at the end of the text, the tail is a
        // stray continuation byte or a cut sequence, and trimming stops.
        if (!last.valid || start + last.length != text.size() || !is_white_space(last.code_point)) {
            break;
        }
        text.remove_suffix(last.length);
    }
    return text;
}

std::size_t code_point_width(char32_t code_point) {
    const auto c = static_cast<UChar32>(code_point);
    // C0 controls, DEL and the C1 controls take no column.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return 0;
    }
    // The soft hyphen is a format character that terminals show.
    if (c == 0xAD) {
        return 1;
    }
    const int8_t category = u_charType(c);
    // Hangul medial vowels and final consonants join the preceding syllable.
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
        category == U_FORMAT_CHAR || (c >= 0x1160 && c <= 0x11FF) ||
        u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        return 0;
    }
    const auto east_asian_width =
        static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    // Wide and fullwidth characters, such as CJK ideographs, take two columns; every other
    // character takes one.
    return east_asian_width == U_EA_WIDE || east_asian_width == U_EA_FULLWIDTH ? 2 : 1;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const DecodedChar decoded = decode_utf8(text);
        // Invalid bytes decode to replacement_character and are counted as that character;
        // decoded.length is at least one, so the loop always advances.
        width += code_point_width(decoded.code_point);
        text.remove_prefix(decoded.length);
    }
    return width;
}

}  // namespace kelvo::platform
