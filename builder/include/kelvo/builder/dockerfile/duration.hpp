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

namespace kelvo::builder::dockerfile {

// Fails with the reason, such as "time unit needed, for example 30sec or 30ms". Positions in
// reasons count characters from 1.
std::expected<std::chrono::nanoseconds, std::string> parse_duration(std::string_view text);

}  // namespace kelvo::builder::dockerfile
