// The duration syntax of health checks: items of number and unit, added up.

#include "kelvo/builder/dockerfile/duration.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kelvo::builder::dockerfile {
namespace {

using namespace std::chrono_literals;

// An accepted text and the value it must give. PrintTo makes gtest name a parameter by its text.
struct Accepted {
    std::string text;
    std::chrono::nanoseconds value;
    friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.text; }
};

class DurationsAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(DurationsAccepted, Read) {
    auto read = parse_duration(GetParam().text);
    ASSERT_TRUE(read.has_value()) << GetParam().text << ": " << read.error().message;
    EXPECT_EQ(*read, GetParam().value) << GetParam().text;
}

// Items are added up: "1m 30s" is 90s. "1d 1day 2days" is 4 days, or 96h. "1w …" is 5 weeks, or 5
// × 168h = 840h. "1.5y" is 1.5 × 31'557'600s = 47'336'400s. A bare "0" is accepted, though "30"
// below is refused for lacking a unit. Blanks and tabs around items do not count. The last value
// is the largest signed 64-bit count of nanoseconds; one nanosecond more is refused below.
INSTANTIATE_TEST_SUITE_P(
    Duration, DurationsAccepted,
    testing::Values(
        Accepted{"30s", 30s}, Accepted{"1m 30s", 90s}, Accepted{"1h30m", 90min}, Accepted{"0", 0ns},
        Accepted{"0s", 0ns}, Accepted{"1.5s", 1500ms}, Accepted{"0.25ms", 250us},
        Accepted{"1.000000001s", 1'000'000'001ns}, Accepted{"  2 min\t", 2min},
        Accepted{"5µs 3us 1usec", 9us}, Accepted{"1ns 1nsec 1nanos", 3ns},
        Accepted{"1msec 1millis", 2ms}, Accepted{"1sec 1secs 1second 1seconds", 4s},
        Accepted{"1min 1mins 1minute 1minutes", 4min}, Accepted{"1h 1hr 1hrs 1hour 1hours", 5h},
        Accepted{"1d 1day 2days", 96h}, Accepted{"1w 1wk 1wks 1week 1weeks", 840h},
        Accepted{"1M", 2'630'016s}, Accepted{"1month 1months", 2 * 2'630'016s},
        Accepted{"1y 1yr 1yrs 1year 1years", 5 * 31'557'600s}, Accepted{"1.5y", 47'336'400s},
        Accepted{"9223372036.854775807s", 9'223'372'036'854'775'807ns}));

// A refused text with the exact message it must give.
struct Refused {
    std::string text;
    std::string reason;
    // 1-based, and 0 when the reason names no position.
    std::size_t column = 0;  // of the character the reason names
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.text; }
};

class DurationsRefused : public testing::TestWithParam<Refused> {};

TEST_P(DurationsRefused, WithTheReason) {
    auto read = parse_duration(GetParam().text);
    ASSERT_FALSE(read.has_value()) << GetParam().text;
    EXPECT_EQ(read.error(),
              (LocatedError{.line = 0, .column = GetParam().column, .message = GetParam().reason}));
}

// Shared by sub-nanosecond values, values out of range and totals that overflow. In "200y 200y"
// each item, about 6.3e9s, fits under the roughly 9.22e9s limit, but their sum does not.
constexpr const char* kTooLarge =
    "number is too large or cannot be represented without a lack of precision (values below "
    "1ns are not supported)";

// Columns count characters, not bytes: in "5µs!" the '!' is at 4 although µ takes two bytes in
// UTF-8. "1.s" needs a digit after the point, and "1 5s" refuses a second number standing where a
// unit belongs.
INSTANTIATE_TEST_SUITE_P(
    Duration, DurationsRefused,
    testing::Values(
        Refused{"", "value was empty"}, Refused{"  ", "value was empty"},
        Refused{"30", "time unit needed, for example 30sec or 30ms"},
        Refused{"1h 30", "time unit needed, for example 30sec or 30ms"},
        Refused{"2.5", "time unit needed, for example 2.5sec or 2.5ms"},
        Refused{"5x",
                "unknown time unit \"x\", supported units: ns, us/µs, ms, sec, min, hours, days, "
                "weeks, months, years (and few variations)"},
        Refused{"5S",
                "unknown time unit \"S\", supported units: ns, us/µs, ms, sec, min, hours, days, "
                "weeks, months, years (and few variations)"},
        Refused{"s", "expected number at 1", 1}, Refused{"5s m", "expected number at 4", 4},
        Refused{"-5s", "invalid character at 1", 1}, Refused{"5s!", "invalid character at 3", 3},
        Refused{"µs5s!", "expected number at 1", 1}, Refused{"5µs!", "invalid character at 4", 4},
        Refused{"1.s", "invalid character at 2", 2}, Refused{"1.5.5s", "invalid character at 4", 4},
        Refused{"1 5s", "invalid character at 3", 3}, Refused{"0.5ns", kTooLarge},
        Refused{"0.0000000001s", kTooLarge}, Refused{"9223372036.854775808s", kTooLarge},
        Refused{"300y", kTooLarge}, Refused{"99999999999999999999ns", kTooLarge},
        Refused{"200y 200y", kTooLarge}));

}  // namespace
}  // namespace kelvo::builder::dockerfile
