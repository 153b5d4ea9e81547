// The structural debug text of values, piece by piece.

#include "kelvo/builder/debug_format.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "kelvo/builder/escaped_text.hpp"

namespace kelvo::builder::debug {

namespace {

// whole.fraction with the fraction's trailing zeros (and a lone point) dropped.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, int fraction_digits) {
    // The fraction is zero-padded to fraction_digits, which keeps its leading zeros. For example,
    // decimal(1, 500000000, 9) gives "1.5" and decimal(2, 5, 3) gives "2.005". A zero fraction
    // gives the whole part alone, without a point.
    std::string text = fmt::format("{}", whole);
    if (fraction != 0) {
        std::string digits = fmt::format("{:0{}}", fraction, fraction_digits);
        // The fraction is nonzero here, so a nonzero digit exists and find_last_not_of never
        // returns npos.
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    return text;
}

}  // namespace

std::string quote(std::string_view text) {
    return '"' + escaped_text(text, ControlEscapes::Debug) + '"';
}

// The largest unit that fits at least once is chosen. For example, 1,500,000ns gives "1.5ms",
// 999ns gives "999ns", -2,000,000,000ns gives "-2s", and zero gives "0ns".
std::string duration(std::chrono::nanoseconds value) {
    const std::int64_t count = value.count();
    // Unsigned arithmetic keeps the magnitude of the most negative value representable.
    const std::uint64_t nanos =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::string sign = count < 0 ? "-" : "";
    constexpr std::uint64_t kMicro = 1'000;
    constexpr std::uint64_t kMilli = 1'000'000;
    constexpr std::uint64_t kSecond = 1'000'000'000;
    if (nanos >= kSecond) {
        return sign + decimal(nanos / kSecond, nanos % kSecond, 9) + "s";
    }
    if (nanos >= kMilli) {
        return sign + decimal(nanos / kMilli, nanos % kMilli, 6) + "ms";
    }
    if (nanos >= kMicro) {
        return sign + decimal(nanos / kMicro, nanos % kMicro, 3) + "µs";
    }
    return sign + fmt::format("{}ns", nanos);
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

std::string wrapped(std::string_view name, std::string_view inner) {
    return fmt::format("{}({})", name, inner);
}

std::string string_list(std::span<const std::string> items) {
    return list(items, quote);
}

// std::map iterates in key order, so the output is sorted by key. An empty map gives "{}".
std::string string_map(const std::map<std::string, std::string>& map) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += quote(key);
        text += ": ";
        text += quote(value);
    }
    text += "}";
    return text;
}

Record& Record::field(std::string_view name, std::string_view value) {
    // The first field opens " { " and each later field is preceded by ", ". Fields a and b
    // therefore render as the starting text followed by " { a: x, b: y }".
    text_ += has_fields_ ? ", " : " { ";
    has_fields_ = true;
    text_ += name;
    text_ += ": ";
    text_ += value;
    return *this;
}

std::string Record::finish() const {
    // A record with no fields returns its text unchanged, with no braces.
    return has_fields_ ? text_ + " }" : text_;
}

}  // namespace kelvo::builder::debug
