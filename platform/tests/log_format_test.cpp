/*
 * Tests format_record, which turns a Record into one line of text. The line holds a UTC time stamp
 * and the level right-aligned in five columns. Next come the open spans as name{fields} joined by
 * ':', then the target. The message and the key=value fields follow, separated by spaces. Control
 * characters in spans, message and fields are written as escapes, while other non-ASCII text is
 * kept as it is.
 */
#include <gtest/gtest.h>

#include <kelvo/platform/log_format.hpp>
#include <vector>

namespace kelvo::platform::log {
namespace {

using namespace std::chrono;

// The 789 ns beyond the microseconds must be cut off, not rounded, to give the fraction .123456.
const system_clock::time_point sample_time =
    sys_days{2026y / 12 / 12} + 21h + 3min + 49s + 123456us + 789ns;

struct FormatCase {
    const char* name;
    Level level;
    std::vector<SpanRecord> spans;
    const char* target;
    const char* message;
    std::vector<Field> fields;
    const char* expected;
};

class RecordLine : public testing::TestWithParam<FormatCase> {};

TEST_P(RecordLine, Formats) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(format_record(Record{.time = sample_time,
                                   .level = c.level,
                                   .spans = c.spans,
                                   .target = c.target,
                                   .message = c.message,
                                   .fields = c.fields}),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLine,
    testing::Values(
        FormatCase{"Plain",
                   Level::Info,
                   {},
                   "kelvo_cli",
                   "started",
                   {},
                   "2026-12-12T21:03:49.123456Z  INFO kelvo_cli: started"},
        FormatCase{
            "Trace", Level::Trace, {}, "t", "m", {}, "2026-12-12T21:03:49.123456Z TRACE t: m"},
        FormatCase{
            "Debug", Level::Debug, {}, "t", "m", {}, "2026-12-12T21:03:49.123456Z DEBUG t: m"},
        FormatCase{"Warn", Level::Warn, {}, "t", "m", {}, "2026-12-12T21:03:49.123456Z  WARN t: m"},
        FormatCase{"ErrorWithFields",
                   Level::Error,
                   {},
                   "t",
                   "failed",
                   {{"code", "1"}, {"path", "/tmp/x"}},
                   "2026-12-12T21:03:49.123456Z ERROR t: failed code=1 path=/tmp/x"},
        FormatCase{"Spans",
                   Level::Debug,
                   {{"build", {{"context", "/src"}, {"tag", "a:1"}}},
                    {"execute", {{"command", "buildah from alpine"}}},
                    {"plain", {}}},
                   "kelvo_builder::buildah::executor",
                   "Executing buildah command",
                   {},
                   "2026-12-12T21:03:49.123456Z DEBUG build{context=/src tag=a:1}:execute{command="
                   "buildah from alpine}:plain: kelvo_builder::buildah::executor: Executing "
                   "buildah command"},
        FormatCase{"FieldsWithoutMessage",
                   Level::Info,
                   {},
                   "t",
                   "",
                   {{"a", "1"}, {"b", "2"}},
                   "2026-12-12T21:03:49.123456Z  INFO t: a=1 b=2"},
        FormatCase{"ControlCharactersEscaped",
                   Level::Warn,
                   {{"s", {{"k", "v\x1b]0;x\x07"}}}},
                   "t",
                   "one\ntwo\r\tthree\x7f\xc2\x9b",
                   {{"f", "\x01"}},
                   "2026-12-12T21:03:49.123456Z  WARN s{k=v\\u{1b}]0;x\\u{7}}: t: "
                   "one\\ntwo\\r\tthree\\u{7f}\\u{9b} f=\\u{1}"},
        FormatCase{"NonAsciiKept",
                   Level::Info,
                   {},
                   "t",
                   "caf\xc3\xa9 \xe2\x9c\x93",
                   {},
                   "2026-12-12T21:03:49.123456Z  INFO t: caf\xc3\xa9 \xe2\x9c\x93"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLine, TimeStampIsUtcWithSixFractionDigits) {
    // The first 27 characters are the time stamp alone.
    const auto format_at = [](system_clock::time_point time) {
        return format_record(Record{.time = time,
                                    .level = Level::Info,
                                    .spans = {},
                                    .target = "t",
                                    .message = "m",
                                    .fields = {}})
            .substr(0, 27);
    };
    // The epoch shows that every field is padded with zeros.
    EXPECT_EQ(format_at(system_clock::time_point{}), "1970-01-01T00:00:00.000000Z");
    // The largest fraction in the last second of a leap day shows no rounding into the next
    // second.
    EXPECT_EQ(format_at(sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999999us),
              "2024-02-29T23:59:59.999999Z");
}

}  // namespace
}  // namespace kelvo::platform::log
