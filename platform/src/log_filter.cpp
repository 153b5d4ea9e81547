/*
 * Parses a comma-separated filter such as "warn,net=debug,net::tcp=trace" into a default level and
 * per-target levels, and decides whether a record passes. A bare level sets the default, which is
 * Off when none is given. A "target=level" piece adds a directive, and a later directive for the
 * same target replaces the earlier one. allows uses the directive with the longest target covering
 * the record's target and otherwise falls back to the default.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <kelvo/platform/log_filter.hpp>
#include <optional>
#include <utility>

namespace kelvo::platform::log {

namespace {

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // Only ASCII letters are folded, and ranges::equal also requires equal lengths.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::optional<LevelFilter> parse_level(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, LevelFilter>, 6> names{{
        {"trace", LevelFilter::Trace},
        {"debug", LevelFilter::Debug},
        {"info", LevelFilter::Info},
        {"warn", LevelFilter::Warn},
        {"error", LevelFilter::Error},
        {"off", LevelFilter::Off},
    }};
    for (const auto& [name, level] : names) {
        if (equals_ignoring_case(text, name)) {
            return level;
        }
    }
    return std::nullopt;
}

// A module path: segments of letters, digits, '_', '-' or '.', joined by "::".
bool is_target(std::string_view text) {
    // Segments are split at each "::". "a:::b" fails because the last segment becomes ":b", and a
    // leading, trailing or doubled separator leaves an empty segment.
    const auto is_segment = [](std::string_view segment) {
        return !segment.empty() && std::ranges::all_of(segment, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.';
        });
    };
    std::size_t separator = 0;
    while ((separator = text.find("::")) != std::string_view::npos) {
        if (!is_segment(text.substr(0, separator))) {
            return false;
        }
        text.remove_prefix(separator + 2);
    }
    return is_segment(text);
}

// Matches only whole segments: "net" covers "net" and "net::tcp" but not "network", whose
// remainder "work" does not start with "::".
bool covers(std::string_view directive_target, std::string_view target) {
    return target.starts_with(directive_target) &&
           (target.size() == directive_target.size() ||
            target.substr(directive_target.size()).starts_with("::"));
}

}  // namespace

Filter::Filter(LevelFilter level) : default_level_(level) {}

std::expected<Filter, std::string> Filter::parse(std::string_view text) {
    Filter filter(LevelFilter::Off);
    bool any = false;
    std::size_t start = 0;
    // Using <= visits the empty piece after a trailing comma and lets "a,,b" yield three pieces,
    // of which empty ones are skipped. An empty or all-blank text sets no directive and is
    // rejected below.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view directive = trim_blanks(text.substr(start, comma - start));
        start = comma + 1;
        if (directive.empty()) {
            continue;
        }
        any = true;
        const std::size_t equals = directive.find('=');
        const std::string_view level_text = equals == std::string_view::npos
                                                ? directive
                                                : trim_blanks(directive.substr(equals + 1));
        const auto level = parse_level(level_text);
        if (!level) {
            return std::unexpected(fmt::format("invalid log directive \"{}\": unknown level \"{}\"",
                                               directive, level_text));
        }
        if (equals == std::string_view::npos) {
            filter.default_level_ = *level;
            continue;
        }
        const std::string_view target = trim_blanks(directive.substr(0, equals));
        if (!is_target(target)) {
            return std::unexpected(
                fmt::format("invalid log directive \"{}\": bad target \"{}\"", directive, target));
        }
        // Erasing first keeps at most one directive per target, so allows never sees two of equal
        // length.
        std::erase_if(filter.directives_, [&](const Directive& d) { return d.target == target; });
        filter.directives_.push_back(Directive{std::string(target), *level});
    }
    if (!any) {
        return std::unexpected(std::string("empty log filter"));
    }
    return filter;
}

bool Filter::allows(Level level, std::string_view target) const {
    LevelFilter threshold = default_level_;
    std::size_t best = 0;
    for (const Directive& directive : directives_) {
        // Strictly longer wins. For "net::tcp::conn" with net=debug and net::tcp=trace, net (3) is
        // replaced by net::tcp (8), giving trace.
        if (directive.target.size() > best && covers(directive.target, target)) {
            best = directive.target.size();
            threshold = directive.level;
        }
    }
    // Compares the underlying values of Level and LevelFilter, so a level passes when it is at or
    // above the threshold.
    return static_cast<int>(level) >= static_cast<int>(threshold);
}

}  // namespace kelvo::platform::log
