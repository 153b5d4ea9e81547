#pragma once
// Pieces of the structural debug text of values ("Name { field: value }", "Some(\"x\")",
// "[1, 2]", "1.5s"), shared by the instruction summary and the command trace.

#include <chrono>
#include <map>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

namespace kelvo::builder::debug {

// `text` in double quotes, with \" \\ \n \r \t \0 and \u{hex} for other control characters.
std::string quote(std::string_view text);

// In the largest of s, ms, µs and ns in which it is at least 1, the fraction without
// trailing zeros: "30s", "1.5s", "250ms", "0ns".
std::string duration(std::chrono::nanoseconds value);

std::string flag(bool value);

// `name` followed by `inner` in parentheses: "Some(…)", "Shell(…)".
std::string wrapped(std::string_view name, std::string_view inner);

template <std::ranges::input_range Range, typename Render>
std::string list(const Range& items, Render render) {
    std::string text = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += render(item);
    }
    text += "]";
    return text;
}

// ["a", "b"]
std::string string_list(std::span<const std::string> items);

// {"a": "1", "b": "2"} in the map's order.
std::string string_map(const std::map<std::string, std::string>& map);

// None, or Some with the rendered value.
template <typename T, typename Render>
std::string optional(const std::optional<T>& value, Render render) {
    return value ? wrapped("Some", render(*value)) : std::string("None");
}

// A record: `Record("Point").field("x", "1").field("y", "2").finish()` gives
// "Point { x: 1, y: 2 }"; a record without fields is its bare name.
class Record {
  public:
    explicit Record(std::string_view name) : text_(name) {}
    Record& field(std::string_view name, std::string_view value);
    std::string finish() const;

  private:
    std::string text_;
    bool has_fields_ = false;
};

}  // namespace kelvo::builder::debug
