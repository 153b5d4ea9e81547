#pragma once
// Which records a sink lets through, read from text such as "info,kelvo_builder::buildah=trace".

#include <expected>
#include <kelvo/platform/log.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::platform::log {

// A threshold: records at this level or more severe pass; Off lets nothing through.
enum class LevelFilter { Trace, Debug, Info, Warn, Error, Off };

// Comma-separated directives, each `level` or `target=level`, where level is one of trace,
// debug, info, warn, error or off in any case. A target covers itself and every `target::…`
// below it; the longest matching target decides, and a bare level covers all other targets.
// Without a bare level, targets that no directive names are off. Blanks around directives are
// ignored; empty directives between commas are skipped.
class Filter {
  public:
    // Lets through `level` and everything more severe, for every target.
    explicit Filter(LevelFilter level);

    // Fails with a description of the first bad directive, or when there is no directive.
    static std::expected<Filter, std::string> parse(std::string_view text);

    bool allows(Level level, std::string_view target) const;

  private:
    struct Directive {
        std::string target;
        LevelFilter level;
    };

    LevelFilter default_level_;
    std::vector<Directive> directives_;
};

}  // namespace kelvo::platform::log
