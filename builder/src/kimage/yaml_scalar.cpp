/*
 * Works out what a scalar node means under the YAML core schema from its style, tag and text, and
 * turns integer scalars into unsigned numbers. scalar_type tests in a fixed order: style and
 * string tags first, then the null words, the boolean words, integers and floats, with string as
 * the fallback. is_null, is_string, unsigned_value and describe all go through it. unsigned_value
 * re-reads the text with the same 0x, 0o and sign rules that is_integer accepted, so the two must
 * change together.
 */
#include "yaml_scalar.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace kelvo::builder::kimage::yaml {
namespace {

// The resolved !!str tag as it appears in Node::tag.
constexpr std::string_view kStringTag = "tag:yaml.org,2002:str";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_octal_digit(char c) {
    return c >= '0' && c <= '7';
}

// False on empty text, because std::ranges::all_of alone is true for an empty range; this is what
// keeps a bare "0x" or "+" from being an integer.
template <typename Predicate>
bool all_of_nonempty(std::string_view text, Predicate predicate) {
    return !text.empty() && std::ranges::all_of(text, predicate);
}

// Drops at most one sign, so "+-5" keeps its "-" and then fails the digit test.
std::string_view without_sign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return text;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::ranges::find(words, text) != words.end();
}

// Prefixes take no sign and are lower-case only: "-0x1F" and "0X1F" go to the decimal branch and
// fail there. The decimal form allows one sign and leading zeros, as in "+007".
bool is_integer(std::string_view text) {
    if (text.starts_with("0x")) {
        return all_of_nonempty(text.substr(2), is_hex_digit);
    }
    if (text.starts_with("0o")) {
        return all_of_nonempty(text.substr(2), is_octal_digit);
    }
    return all_of_nonempty(without_sign(text), is_digit);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, or an infinity or NaN.
bool is_float(std::string_view text) {
    // NaN is matched before the sign is stripped, so "-.nan" is not a float while "-.inf" is.
    if (is_one_of(text, {".nan", ".NaN", ".NAN"})) {
        return true;
    }
    text = without_sign(text);
    if (is_one_of(text, {".inf", ".Inf", ".INF"})) {
        return true;
    }
    // Counts a run of leading digits and consumes it; it captures text by reference, so each call
    // goes on from where the last one stopped.
    auto digits = [&text] {
        std::size_t count = 0;
        while (count < text.size() && is_digit(text[count])) {
            ++count;
        }
        text.remove_prefix(count);
        return count;
    };
    std::size_t whole = digits();
    std::size_t fraction = 0;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        fraction = digits();
        // A lone "." has no digits on either side and is refused; ".5" and "5." are both floats.
        if (whole == 0 && fraction == 0) {
            return false;
        }
    } else if (whole == 0) {
        return false;
    }
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        // The exponent may carry its own sign but needs a digit: "1e" and "1e+" are refused, while
        // "1.5e-3" is accepted.
        text = without_sign(text.substr(1));
        if (digits() == 0) {
            return false;
        }
    }
    // Any character left over, as in "1.5x", means the text is not a float.
    return text.empty();
}

std::optional<std::uint64_t> parse_unsigned(std::string_view digits, unsigned base) {
    std::uint64_t value = 0;
    for (char c : digits) {
        // Digits are already checked for the base; (c | 0x20) folds 'A'–'F' to lower case, so both
        // cases give 10–15.
        unsigned digit = is_digit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        // Overflow is tested before the multiply: in base 10, "18446744073709551615" fits and
        // "18446744073709551616" gives none.
        if (value > (UINT64_MAX - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

}  // namespace

ScalarType scalar_type(const Node& scalar) {
    // Style and string tags win over the text, so a quoted '123' or !!str 123 stays a string; any
    // other tag is ignored and the text decides.
    if (scalar.style != ScalarStyle::Plain || scalar.tag == kStringTag || scalar.tag == "!") {
        return ScalarType::String;
    }
    std::string_view text = scalar.value;
    if (is_one_of(text, {"", "~", "null", "Null", "NULL"})) {
        return ScalarType::Null;
    }
    if (is_one_of(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) {
        return ScalarType::Bool;
    }
    // Integers are tried before floats because every decimal integer text also matches is_float.
    if (is_integer(text)) {
        return ScalarType::Int;
    }
    if (is_float(text)) {
        return ScalarType::Float;
    }
    return ScalarType::String;
}

bool is_null(const Node& node) {
    return node.kind == NodeKind::Scalar && scalar_type(node) == ScalarType::Null;
}

bool is_empty_plain(const Node& node) {
    return is_null(node) && node.value.empty();
}

bool is_string(const Node& node) {
    return node.kind == NodeKind::Scalar && scalar_type(node) == ScalarType::String;
}

std::optional<std::uint64_t> unsigned_value(const Node& node) {
    if (node.kind != NodeKind::Scalar || scalar_type(node) != ScalarType::Int) {
        return std::nullopt;
    }
    std::string_view text = node.value;
    if (text.starts_with("0x")) {
        return parse_unsigned(text.substr(2), 16);
    }
    if (text.starts_with("0o")) {
        return parse_unsigned(text.substr(2), 8);
    }
    // Only the decimal form can start with '-', and is_integer refused empty text, so front() has
    // a character to read.
    if (text.front() == '-') {
        // "-0" is the only negative text that is not below zero.
        return std::ranges::all_of(text.substr(1), [](char c) { return c == '0'; })
                   ? std::optional<std::uint64_t>(0)
                   : std::nullopt;
    }
    // A leading '+' is dropped, so "+42" gives 42.
    return parse_unsigned(without_sign(text), 10);
}

// The text is shown as written: plain 1.5 gives "floating point `1.5`", and quoted "1.5" gives
// string "1.5".
std::string describe(const Node& node) {
    switch (node.kind) {
        case NodeKind::Sequence:
            return "sequence";
        case NodeKind::Mapping:
            return "map";
        case NodeKind::Scalar:
            break;
    }
    switch (scalar_type(node)) {
        case ScalarType::Null:
            return "unit value";
        case ScalarType::Bool:
            return fmt::format("boolean `{}`", node.value);
        case ScalarType::Int:
            return fmt::format("integer `{}`", node.value);
        case ScalarType::Float:
            return fmt::format("floating point `{}`", node.value);
        case ScalarType::String:
            break;
    }
    return fmt::format("string \"{}\"", node.value);
}

}  // namespace kelvo::builder::kimage::yaml
