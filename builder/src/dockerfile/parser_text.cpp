/*
 * Splits text into words at Unicode white space, and reads switch values against fixed on and off
 * spellings. split_white_space decodes one UTF-8 character at a time. It opens a word at the first
 * non-white character and closes it at the next white one, so leading, trailing or repeated white
 * space gives no empty words.
 */
#include "parser_text.hpp"

#include <algorithm>
#include <array>

#include "kelvo/platform/unicode_text.hpp"
#include "kelvo/platform/utf8.hpp"

namespace kelvo::builder::dockerfile {

std::vector<std::string> split_white_space(std::string_view text) {
    std::vector<std::string> words;
    std::size_t offset = 0;
    std::size_t word_start = 0;
    bool in_word = false;
    while (offset < text.size()) {
        const auto decoded = platform::decode_utf8(text.substr(offset));
        // A sequence that does not decode is treated as part of a word and never as a separator.
        const bool white = decoded.valid && platform::is_white_space(decoded.code_point);
        if (white && in_word) {
            // Words are cut at byte offsets taken from whole decoded characters, so multibyte
            // characters stay intact.
            words.emplace_back(text.substr(word_start, offset - word_start));
        } else if (!white && !in_word) {
            word_start = offset;
        }
        in_word = !white;
        offset += decoded.length;
    }
    if (in_word) {
        words.emplace_back(text.substr(word_start));
    }
    return words;
}

std::optional<bool> read_switch(std::string_view value) {
    constexpr std::array<std::string_view, 7> kOn = {"", "1", "t", "T", "TRUE", "true", "True"};
    constexpr std::array<std::string_view, 6> kOff = {"0", "f", "F", "FALSE", "false", "False"};
    if (std::ranges::find(kOn, value) != kOn.end()) {
        return true;
    }
    if (std::ranges::find(kOff, value) != kOff.end()) {
        return false;
    }
    return std::nullopt;
}

}  // namespace kelvo::builder::dockerfile
