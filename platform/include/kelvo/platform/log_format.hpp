#pragma once
// The one-line text form of a record, as written to the log file.

#include <chrono>
#include <kelvo/platform/log.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::platform::log {

struct SpanRecord {
    std::string name;
    std::vector<Field> fields;
};

struct Record {
    std::chrono::system_clock::time_point time;
    Level level;
    std::span<const SpanRecord> spans;  // outermost first
    std::string_view target;
    std::string_view message;
    std::span<const Field> fields;
};

// "2026-12-12T21:03:49.123456Z  INFO outer{a=1}:inner: target: message b=2", without a line
// end. Control characters in names, values and the message are escaped (`\n`, `\r`,
// `\u{1b}`), so a record is always one line and cannot carry terminal escape sequences.
std::string format_record(const Record& record);

}  // namespace kelvo::platform::log
