#pragma once
// Levelled, targeted log records with fields and RAII spans.
//
// Recording is cheap when logging is off: every helper checks `enabled` before it formats.
// Records go to the process-wide sink installed by the program (see log_sink.hpp); without
// one nothing is produced anywhere.

#include <fmt/format.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::platform::log {

enum class Level { Trace, Debug, Info, Warn, Error };

struct Field {
    std::string name;
    std::string value;
};

// True when a sink is installed and its filter lets `level` through for `target`.
bool enabled(Level level, std::string_view target);

// Writes one record (with the calling thread's open spans) when `enabled`.
void record(Level level, std::string_view target, std::string_view message,
            std::span<const Field> fields = {});

// A named span: entered on construction, left on destruction, on the calling thread only.
// Records made while it is open carry its name and fields. A span whose level the filter
// rejects for `target` is not entered.
class Span {
  public:
    Span(Level level, std::string_view target, std::string name, std::vector<Field> fields = {});
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

  private:
    bool entered_ = false;
};

template <typename... Args>
void write(Level level, std::string_view target, fmt::format_string<Args...> format,
           Args&&... args) {
    if (enabled(level, target)) {
        record(level, target, fmt::format(format, std::forward<Args>(args)...));
    }
}

template <typename... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Trace, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Info, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    write(Level::Error, target, format, std::forward<Args>(args)...);
}

}  // namespace kelvo::platform::log
