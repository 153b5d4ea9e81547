/*
 * Renders one record as a single text line. The line holds a UTC timestamp to the microsecond, a
 * five-character level label, each open span as name{fields}: with the outermost first, then the
 * target, ": ", the message and the fields. Every supplied piece goes through append_escaped, so
 * newlines and other control characters cannot split or alter the line.
 */
#include <fmt/format.h>

#include <ctime>
#include <iterator>
#include <kelvo/platform/log_format.hpp>
#include <utility>

namespace kelvo::platform::log {

namespace {

std::string_view level_label(Level level) {
    // Info and Warn get a leading space so every label is five characters wide.
    switch (level) {
        case Level::Trace:
            return "TRACE";
        case Level::Debug:
            return "DEBUG";
        case Level::Info:
            return " INFO";
        case Level::Warn:
            return " WARN";
        case Level::Error:
            return "ERROR";
    }
    std::unreachable();
}

void append_timestamp(std::string& out, std::chrono::system_clock::time_point time) {
    const auto micros = std::chrono::floor<std::chrono::microseconds>(time);
    // The fraction is what flooring to whole seconds removes: 12.3456789 s gives 12 s and 345678
    // microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(micros);
    const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    // gmtime_r fills the caller's struct rather than a shared static one, so concurrent records do
    // not race.
    gmtime_r(&whole, &utc);
    fmt::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z",
                   utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                   utc.tm_sec, (micros - seconds).count());
}

// Control characters (C0, DEL, and C1 as UTF-8) become visible escapes.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Bytes C2 80 to C2 9F encode U+0080 to U+009F in UTF-8, and the second byte equals
            // the code point, so only it is printed and i skips past it.
            fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}",
                           static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
}

void append_field(std::string& out, const Field& field) {
    append_escaped(out, field.name);
    out += '=';
    append_escaped(out, field.value);
}

}  // namespace

std::string format_record(const Record& record) {
    std::string out;
    append_timestamp(out, record.time);
    out += ' ';
    out += level_label(record.level);
    out += ' ';
    for (const SpanRecord& span : record.spans) {
        append_escaped(out, span.name);
        if (!span.fields.empty()) {
            out += '{';
            for (std::size_t i = 0; i < span.fields.size(); ++i) {
                if (i > 0) {
                    out += ' ';
                }
                append_field(out, span.fields[i]);
            }
            out += '}';
        }
        out += ':';
    }
    if (!record.spans.empty()) {
        out += ' ';
    }
    append_escaped(out, record.target);
    out += ": ";
    append_escaped(out, record.message);
    // With an empty message, the first field follows ": " directly, without an extra space.
    bool written = !record.message.empty();
    for (const Field& field : record.fields) {
        if (written) {
            out += ' ';
        }
        append_field(out, field);
        written = true;
    }
    return out;
}

}  // namespace kelvo::platform::log
