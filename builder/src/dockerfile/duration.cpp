#include "kelvo/builder/dockerfile/duration.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <utility>

namespace kelvo::builder::dockerfile {
namespace {

// Unit names are matched case-sensitively, so "M" and "m" are different entries. The lookup is a
// linear search that takes the first match.
struct Unit {
    std::string_view name;
    std::int64_t nanoseconds;
};

constexpr std::int64_t kSecond = 1'000'000'000;

constexpr std::array<Unit, 40> kUnits{{
    {"ns", 1},
    {"nsec", 1},
    {"nanos", 1},
    {"us", 1'000},
    {"µs", 1'000},
    {"usec", 1'000},
    {"ms", 1'000'000},
    {"msec", 1'000'000},
    {"millis", 1'000'000},
    {"s", kSecond},
    {"sec", kSecond},
    {"secs", kSecond},
    {"second", kSecond},
    {"seconds", kSecond},
    {"m", 60 * kSecond},
    {"min", 60 * kSecond},
    {"mins", 60 * kSecond},
    {"minute", 60 * kSecond},
    {"minutes", 60 * kSecond},
    {"h", 3'600 * kSecond},
    {"hr", 3'600 * kSecond},
    {"hrs", 3'600 * kSecond},
    {"hour", 3'600 * kSecond},
    {"hours", 3'600 * kSecond},
    {"d", 86'400 * kSecond},
    {"day", 86'400 * kSecond},
    {"days", 86'400 * kSecond},
    {"w", 604'800 * kSecond},
    {"wk", 604'800 * kSecond},
    {"wks", 604'800 * kSecond},
    {"week", 604'800 * kSecond},
    {"weeks", 604'800 * kSecond},
    {"M", 2'630'016 * kSecond},
    {"month", 2'630'016 * kSecond},
    {"months", 2'630'016 * kSecond},
    {"y", 31'557'600 * kSecond},
    {"yr", 31'557'600 * kSecond},
    {"yrs", 31'557'600 * kSecond},
    {"year", 31'557'600 * kSecond},
    {"years", 31'557'600 * kSecond},
}};

// This sign is two bytes in UTF-8, and the reader treats it as one letter.
constexpr std::string_view kMicro = "µ";
constexpr std::string_view kTooLarge =
    "number is too large or cannot be represented without a lack of precision (values below "
    "1ns are not supported)";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    // Space plus the range tab through carriage return, which covers \t, \n, \v, \f and \r.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `number` (digits, then optionally "." and digits) times `unit`, exactly; none when it does
// not fit or leaves a part of a nanosecond.
std::optional<std::int64_t> scale(std::string_view number, std::int64_t unit) {
    // Example: "1.25" with the millisecond unit gives 1 × 1,000,000 for the whole part. The
    // fraction digits, read backwards, give 5,000,000/10 = 500,000, then (2,000,000 + 500,000)/10
    // = 250,000, for a total of 1,250,000ns. For "0.5" in ns, 5 % 10 ≠ 0, so the result is none.
    // The reader has already made sure the text is only digits.
    auto point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : whole) {
        std::int64_t digit = c - '0';
        // value × 10 + digit stays within the maximum exactly when value ≤ (max − digit) / 10, so
        // the test runs before the multiply.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (value > kMax / unit) {
        return std::nullopt;
    }
    value *= unit;
    // unit × 0.d1d2…dn, from the last digit: each step must divide evenly, or the result
    // would need a part of a nanosecond. Every partial value stays below 10 × unit.
    std::int64_t part = 0;
    for (char c : std::views::reverse(fraction)) {
        std::int64_t scaled = (c - '0') * unit + part;
        if (scaled % 10 != 0) {
            return std::nullopt;
        }
        part = scaled / 10;
    }
    // Guards the final addition of the fractional part.
    if (value > kMax - part) {
        return std::nullopt;
    }
    return value + part;
}

class DurationReader {
  public:
    explicit DurationReader(std::string_view text) : text_(text) {}

    std::expected<std::chrono::nanoseconds, LocatedError> read() {
        // total is checked against overflow before each addition. any separates empty or
        // whitespace-only text, reported as "value was empty", from real content. A bare number
        // such as "5" fails later, for lack of a unit.
        std::int64_t total = 0;
        bool any = false;
        for (skip_space(); at_ < text_.size(); skip_space()) {
            auto item = read_item();
            if (!item) {
                return std::unexpected(std::move(item.error()));
            }
            if (total > std::numeric_limits<std::int64_t>::max() - *item) {
                return std::unexpected(about_whole(std::string(kTooLarge)));
            }
            total += *item;
            any = true;
        }
        if (!any) {
            return std::unexpected(about_whole("value was empty"));
        }
        return std::chrono::nanoseconds(total);
    }

  private:
    std::expected<std::int64_t, LocatedError> read_item() {
        // An item always starts on a non-space character. A letter gives "expected number at N",
        // and anything else, such as '-' or '.', is an invalid character, so negative durations
        // and ".5" are refused.
        if (!is_digit(text_[at_])) {
            return std::unexpected(is_letter_at(at_)
                                       ? at_cursor(fmt::format("expected number at {}", position()))
                                       : invalid_character());
        }
        std::size_t start = at_;
        skip_digits();
        if (at_ < text_.size() && text_[at_] == '.') {
            // A point must be followed by a digit. In "1." or "1.s", the error names the point's
            // position.
            if (at_ + 1 == text_.size() || !is_digit(text_[at_ + 1])) {
                return std::unexpected(invalid_character());
            }
            ++at_;
            skip_digits();
        }
        std::string_view number = text_.substr(start, at_ - start);
        // Space is allowed between the number and its unit, as in "5 sec".
        skip_space();
        std::size_t unit_start = at_;
        while (at_ < text_.size() && is_letter_at(at_)) {
            // The micro sign advances the cursor by its two bytes, so the cursor never stops
            // inside a character.
            at_ += text_.substr(at_).starts_with(kMicro) ? kMicro.size() : 1;
        }
        std::string_view unit = text_.substr(unit_start, at_ - unit_start);
        // Without a unit there are two cases. Remaining text means the next character is not a
        // letter, as in "5%", which is an invalid character. At the end of the text, the message
        // suggests units with the number itself, for example "5sec or 5ms" for "5".
        if (unit.empty()) {
            if (at_ < text_.size()) {
                return std::unexpected(invalid_character());
            }
            return std::unexpected(
                about_whole(fmt::format("time unit needed, for example {0}sec or {0}ms", number)));
        }
        // The unit is the longest run of letters, so "5secs" reads "secs", but "5sx" reads "sx"
        // and is refused as unknown.
        auto known = std::ranges::find(kUnits, unit, &Unit::name);
        if (known == kUnits.end()) {
            return std::unexpected(about_whole(fmt::format(
                "unknown time unit \"{}\", supported units: ns, us/µs, ms, sec, min, hours, days, "
                "weeks, months, years (and few variations)",
                unit)));
        }
        auto value = scale(number, known->nanoseconds);
        if (!value) {
            return std::unexpected(about_whole(std::string(kTooLarge)));
        }
        return *value;
    }

    bool is_letter_at(std::size_t at) const {
        return is_ascii_letter(text_[at]) || text_.substr(at).starts_with(kMicro);
    }

    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) {
            ++at_;
        }
    }

    void skip_digits() {
        while (at_ < text_.size() && is_digit(text_[at_])) {
            ++at_;
        }
    }

    // The character at the cursor, counted from 1 (UTF-8 continuation bytes are not counted).
    std::size_t position() const {
        // Counts the bytes before the cursor that are not continuation bytes. In "5µs!", the '!'
        // is at byte 4 and three character starts precede it, so its position is 4.
        return 1 + std::ranges::count_if(text_.substr(0, at_),
                                         [](char c) { return (c & 0xC0) != 0x80; });
    }

    // A refusal of the character at the cursor, which the message names.
    LocatedError at_cursor(std::string message) const {
        return LocatedError{.line = 0, .column = position(), .message = std::move(message)};
    }

    // A refusal whose message names no place.
    static LocatedError about_whole(std::string message) {
        return LocatedError{.line = 0, .column = 0, .message = std::move(message)};
    }

    LocatedError invalid_character() const {
        return at_cursor(fmt::format("invalid character at {}", position()));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::expected<std::chrono::nanoseconds, LocatedError> parse_duration(std::string_view text) {
    // Only exactly "0" is accepted without a unit; " 0" or "0.0" still need one.
    if (text == "0") {
        return std::chrono::nanoseconds(0);
    }
    return DurationReader(text).read();
}

}  // namespace kelvo::builder::dockerfile
