#pragma once
// Bytes that should be UTF-8, and paths, turned into text that certainly is.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::platform {

inline constexpr char32_t replacement_character = U'\uFFFD';

struct DecodedChar {
    char32_t code_point;  // replacement_character when `valid` is false
    std::size_t length;   // bytes taken, at least 1
    bool valid;
};

// Decodes the first character of non-empty `bytes`. An invalid sequence yields its maximal
// subpart (the longest prefix of a well-formed sequence, at least one byte) as one invalid
// character.
DecodedChar decode_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 unchanged; each maximal invalid subpart replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// A surrogate or a value above U+10FFFF is appended as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// The path's bytes as text, for showing to a person.
std::string path_to_display(const std::filesystem::path& path);

}  // namespace kelvo::platform
