#pragma once
// Human-readable durations, as health checks write them in a Dockerfile's HEALTHCHECK options
// and in a KImagefile: "30s", "1m 30s", "1h30m", "1.5s", "500ms".
//
// A duration is one or more items, each a decimal number (a fraction allowed) and a unit,
// with optional white space between and within items; the items are added. "0" alone is zero.
// Units are case-sensitive: ns/nsec/nanos, us/µs/usec, ms/msec/millis,
// s/sec/secs/second/seconds, m/min/mins/minute/minutes, h/hr/hrs/hour/hours, d/day/days,
// w/wk/wks/week/weeks, M/month/months (2630016 s), y/yr/yrs/year/years (31557600 s).

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "kelvo/builder/located_error.hpp"

namespace kelvo::builder::dockerfile {

// Fails with the reason, such as "time unit needed, for example 30sec or 30ms", and the column
// of the character it names ("invalid character at 3"), counted in characters from 1; the
// column is 0 when the reason names no character.
std::expected<std::chrono::nanoseconds, LocatedError> parse_duration(std::string_view text);

}  // namespace kelvo::builder::dockerfile
