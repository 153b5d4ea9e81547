/*
 * Builds `SyntaxError` values with a one-based line and a column counted in characters, and
 * screens a whole text for ill-formed UTF-8 and NUL bytes before anything reads it. `column_of`
 * counts the bytes before an offset that are not UTF-8 continuation bytes. `positioned_error`
 * turns a pointer into a line into that offset, and `read_error` first finds the line by counting
 * newlines before a byte offset. `unable_to_parse` leaves line and column at zero, for the caller
 * to fill in the line.
 */
#include "syntax_errors.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "kelvo/platform/utf8.hpp"

namespace kelvo::builder::dockerfile::syntax {
namespace {

bool is_continuation_byte(char c) {
    // Continuation bytes have the bit form 10xxxxxx, so masking the top two bits and comparing
    // with 0x80 picks them out.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters before `offset`, plus one: the column a person counts.
std::size_t column_of(std::string_view line_text, std::size_t offset) {
    const auto prefix = line_text.substr(0, offset);
    // Each UTF-8 character has exactly one byte that is not a continuation byte, so counting those
    // counts characters. For "é=" (bytes C3 A9 3D) and offset 2, only C3 is counted, giving column
    // 2.
    return static_cast<std::size_t>(
               std::ranges::count_if(prefix, [](char c) { return !is_continuation_byte(c); })) +
           1;
}

// Offset of the first byte of the first ill-formed sequence.
std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = platform::decode_utf8(text.substr(offset));
        if (!decoded.valid) {
            return offset;
        }
        offset += decoded.length;
    }
    return std::nullopt;
}

SyntaxError read_error(std::string_view text, std::size_t offset, std::string_view what) {
    const auto before = text.substr(0, offset);
    // The line number is one more than the count of newlines before the offset, and the line's
    // text starts just after the last of those newlines.
    const auto line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1;
    const auto line_start =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto line_text = text.substr(line_start);
    return SyntaxError{.line = line,
                       .column = column_of(line_text, offset - line_start),
                       .message = std::string(what)};
}

}  // namespace

SyntaxError positioned_error(std::size_t line, std::string_view line_text, const char* where,
                             std::string_view message) {
    // Pointer difference gives the byte offset within the line, so `where` must point into the
    // same buffer as `line_text`, or just past its end.
    const auto offset = static_cast<std::size_t>(where - line_text.data());
    return SyntaxError{
        .line = line, .column = column_of(line_text, offset), .message = std::string(message)};
}

SyntaxError syntax_error(std::size_t line, std::string_view line_text, const char* where,
                         std::string_view expected) {
    return positioned_error(line, line_text, where, fmt::format("expected {}", expected));
}

SyntaxError unable_to_parse(std::string_view message) {
    // Line and column zero mark an error with no position yet; `read` fills in the instruction's
    // line afterwards, while the column stays zero.
    return SyntaxError{.line = 0, .column = 0, .message = std::string(message)};
}

std::optional<SyntaxError> check_readable(std::string_view text) {
    const auto nul = text.find('\0');
    // Only the bytes before the first NUL are checked for UTF-8 (substr with npos keeps the whole
    // text). An ill-formed sequence before a NUL is therefore reported first, and one after it
    // stays behind the NUL error.
    const auto invalid = find_invalid_utf8(text.substr(0, nul));
    if (invalid) {
        return read_error(text, *invalid, "invalid UTF-8");
    }
    if (nul != std::string_view::npos) {
        return read_error(text, nul, "NUL byte");
    }
    return std::nullopt;
}

}  // namespace kelvo::builder::dockerfile::syntax
