// Ignore files as buildah reads them: one pattern a line, the last matching line decides, and a
// pattern matching a directory takes everything under it.

#include "ignore_rules.hpp"

#include <algorithm>
#include <kelvo/platform/utf8.hpp>
#include <optional>
#include <ranges>
#include <utility>

#include "kelvo/builder/build_file.hpp"

namespace kelvo::builder {

namespace {

std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    for (const auto part : std::views::split(path, '/')) {
        parts.emplace_back(part.begin(), part.end());
    }
    return parts;
}

// Lexical clean-up as a path: no empty or "." components, ".." taking back the one before it
// (dropped at the root), no trailing '/'.
std::string clean(std::string_view path) {
    const bool rooted = path.starts_with('/');
    std::vector<std::string_view> kept;
    for (const std::string_view part : split(path)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part != "..") {
            kept.push_back(part);
        } else if (!kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (!rooted) {
            kept.push_back(part);
        }
    }
    std::string text = rooted ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        text += (i == 0 ? "" : "/");
        text += kept[i];
    }
    return text.empty() ? "." : text;
}

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The character starting at `pos` and its length in bytes. A byte of no valid UTF-8 sequence
// stands for itself, apart from every character.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t pos) {
    constexpr char32_t kRawByte = 0x110000;
    const platform::DecodedChar decoded = platform::decode_utf8(text.substr(pos));
    if (!decoded.valid) {
        return {kRawByte + static_cast<unsigned char>(text[pos]), 1};
    }
    return {decoded.code_point, decoded.length};
}

// One character of a class at `pos`, '\' quoting the next; advances `pos`. Nothing when the
// class is malformed there.
std::optional<char32_t> class_char(std::string_view pattern, std::size_t& pos) {
    if (pos >= pattern.size() || pattern[pos] == '-' || pattern[pos] == ']') {
        return std::nullopt;
    }
    if (pattern[pos] == '\\' && ++pos >= pattern.size()) {
        return std::nullopt;
    }
    const auto [point, length] = decode(pattern, pos);
    pos += length;
    return point;
}

// Whether the class opening at `pos` (just after the '[') takes `c`; `pos` ends after the ']'.
// Nothing when the class is malformed.
std::optional<bool> class_takes(std::string_view pattern, std::size_t& pos, char32_t c) {
    const bool negated = pos < pattern.size() && pattern[pos] == '^';
    pos += negated ? 1 : 0;
    bool taken = false;
    for (bool first = true;; first = false) {
        if (pos < pattern.size() && pattern[pos] == ']' && !first) {
            ++pos;
            return taken != negated;
        }
        const auto low = class_char(pattern, pos);
        if (!low) {
            return std::nullopt;
        }
        auto high = low;
        if (pos < pattern.size() && pattern[pos] == '-') {
            high = class_char(pattern, ++pos);
            if (!high) {
                return std::nullopt;
            }
        }
        taken = taken || (*low <= c && c <= *high);
    }
}

struct Step {
    bool taken = false;
    std::size_t end = 0;  // of the pattern element
};

// Whether the pattern element at `pos` (not a '*') takes the character `c`, and where the
// element ends. Nothing when the pattern is malformed there.
std::optional<Step> one_character(std::string_view pattern, std::size_t pos, char32_t c) {
    switch (pattern[pos]) {
        case '?':
            return Step{c != '/', pos + 1};
        case '[': {
            std::size_t end = pos + 1;
            const auto taken = class_takes(pattern, end, c);
            if (!taken) {
                return std::nullopt;
            }
            return Step{*taken, end};
        }
        case '\\':
            if (++pos == pattern.size()) {
                return std::nullopt;
            }
            [[fallthrough]];
        default: {
            const auto [point, length] = decode(pattern, pos);
            return Step{point == c, pos + length};
        }
    }
}

// Which prefixes of `text` the whole pattern matches, as flags by prefix length; empty when it
// matches none. Worked out one pattern element at a time for all prefixes at once, so that no
// pattern costs more than its length times the text's and the parents of a path come free.
std::vector<char> matched_prefixes(std::string_view pattern, std::string_view text,
                                   bool double_star_spans) {
    const std::size_t size = text.size();
    std::vector<char> reach(size + 1, 0);
    std::vector<char> next(size + 1, 0);
    reach[0] = 1;
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::ranges::fill(next, 0);
        if (pattern[i] == '*') {
            const bool double_star = i + 1 < pattern.size() && pattern[i + 1] == '*';
            if (double_star && double_star_spans) {
                i += 2;
                i += (i < pattern.size() && pattern[i] == '/') ? 1 : 0;
                // At the end "**" takes anything; elsewhere any number of whole directories.
                const bool at_end = i == pattern.size();
                bool seen = false;
                for (std::size_t pos = 0; pos <= size; ++pos) {
                    next[pos] = reach[pos] || (seen && (at_end || text[pos - 1] == '/'));
                    seen = seen || reach[pos];
                }
            } else {
                while (i < pattern.size() && pattern[i] == '*') {
                    ++i;
                }
                for (std::size_t pos = 0; pos <= size; ++pos) {
                    next[pos] = reach[pos] || (pos > 0 && next[pos - 1] && text[pos - 1] != '/');
                }
            }
        } else {
            std::optional<std::size_t> end;
            for (std::size_t pos = 0; pos < size; ++pos) {
                if (!reach[pos]) {
                    continue;
                }
                const auto [c, length] = decode(text, pos);
                const auto taken = one_character(pattern, i, c);
                if (!taken) {
                    return {};
                }
                next[pos + length] = next[pos + length] || taken->taken;
                end = taken->end;
            }
            // No text left for the element: neither it nor the whole pattern can match.
            if (!end) {
                return {};
            }
            i = *end;
        }
        std::swap(reach, next);
    }
    return reach;
}

// In an ignore file "**" spans directories: any number of whole ones, or anything at the end.
bool ignore_pattern_match(std::string_view pattern, std::string_view path) {
    const std::vector<char> matched = matched_prefixes(pattern, path, true);
    return !matched.empty() && matched.back() != 0;
}

bool matches_itself_or_parent(std::string_view pattern, std::string_view relative) {
    const std::vector<char> matched = matched_prefixes(pattern, relative, true);
    for (std::size_t length = 0; length < matched.size(); ++length) {
        if (matched[length] && (length == relative.size() || relative[length] == '/')) {
            return true;
        }
    }
    return false;
}

// Whether `pattern` could match a path below `directory`, or the directory or a parent of it
// and so everything below.
bool may_match_below(std::string_view pattern, std::string_view directory) {
    const auto pattern_parts = split(pattern);
    const auto directory_parts = split(directory);
    for (std::size_t i = 0; i < directory_parts.size(); ++i) {
        if (i == pattern_parts.size()) {
            return true;
        }
        if (pattern_parts[i].find("**") != std::string_view::npos) {
            return true;
        }
        if (!ignore_pattern_match(pattern_parts[i], directory_parts[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool source_glob_match(std::string_view pattern, std::string_view name) {
    const std::vector<char> matched = matched_prefixes(pattern, name, false);
    return !matched.empty() && matched.back() != 0;
}

Result<IgnoreRules> IgnoreRules::read(const std::optional<std::filesystem::path>& file) {
    IgnoreRules rules;
    if (!file) {
        return rules;
    }
    auto text = read_build_file(*file);
    if (!text) {
        return std::unexpected(BuildError::ContextRead{*file, std::move(text.error())});
    }
    std::string_view rest = *text;
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    for (const auto line : std::views::split(rest, '\n')) {
        rules.add_line(std::string_view(line.begin(), line.end()));
    }
    return rules;
}

IgnoreRules IgnoreRules::from_patterns(std::vector<std::string> patterns) {
    return IgnoreRules().with(patterns);
}

IgnoreRules IgnoreRules::with(const std::vector<std::string>& patterns) const {
    IgnoreRules rules = *this;
    for (const std::string& pattern : patterns) {
        rules.add_line(pattern);
    }
    return rules;
}

void IgnoreRules::add_line(std::string_view line) {
    // A comment starts in the first column; anything else is trimmed.
    if (line.starts_with('#')) {
        return;
    }
    line = trim(line);
    const bool exception = line.starts_with('!');
    line.remove_prefix(exception ? 1 : 0);
    if (line.empty()) {
        return;
    }
    std::string text = clean(line);
    // The context is the root: "/a" is "a".
    if (text.size() > 1 && text.starts_with('/')) {
        text.erase(0, 1);
    }
    patterns_.push_back({std::move(text), exception});
}

bool IgnoreRules::ignored(std::string_view relative) const {
    for (const Pattern& pattern : std::views::reverse(patterns_)) {
        if (matches_itself_or_parent(pattern.text, relative)) {
            return !pattern.exception;
        }
    }
    return false;
}

bool IgnoreRules::may_include_below(std::string_view relative) const {
    return std::ranges::any_of(patterns_, [relative](const Pattern& pattern) {
        return pattern.exception && may_match_below(pattern.text, relative);
    });
}

}  // namespace kelvo::builder
