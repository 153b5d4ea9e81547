/*
 * Records are filtered against the installed sink, formatted on the calling thread and queued to
 * its writer; a full or closed queue drops the line, since try_push's result is not checked. Each
 * thread keeps its own stack of open spans, and every record it makes carries that stack.
 */
#include <chrono>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/log_format.hpp>

#include "sink_registry.hpp"

namespace kelvo::platform::log {

namespace {

// The spans open on this thread, outermost first.
std::vector<SpanRecord>& open_spans() {
    thread_local std::vector<SpanRecord> spans;
    return spans;
}

}  // namespace

bool enabled(Level level, std::string_view target) {
    const auto sink = current_sink();
    return sink && sink->filter.allows(level, target);
}

void record(Level level, std::string_view target, std::string_view message,
            std::span<const Field> fields) {
    const auto sink = current_sink();
    if (!sink || !sink->filter.allows(level, target)) {
        return;
    }
    sink->writer->try_push(format_record(Record{.time = std::chrono::system_clock::now(),
                                                .level = level,
                                                .spans = open_spans(),
                                                .target = target,
                                                .message = message,
                                                .fields = fields}));
}

Span::Span(Level level, std::string_view target, std::string name, std::vector<Field> fields) {
    // Whether the span is entered is decided once, here. A span left out stays out for its whole
    // life, and its destructor then pops nothing.
    if (enabled(level, target)) {
        open_spans().push_back(SpanRecord{std::move(name), std::move(fields)});
        entered_ = true;
    }
}

Span::~Span() {
    if (entered_) {
        // Pops the last entry, so spans on a thread must end in reverse order of creation.
        open_spans().pop_back();
    }
}

}  // namespace kelvo::platform::log
