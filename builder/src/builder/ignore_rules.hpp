#pragma once
// Which paths of the build context an ignore file (.containerignore / .dockerignore) and
// COPY --exclude leave out, read the way buildah reads them: '*' and '?' within one path
// component, "**" for any number of directories, [a-z] and [^a-z] classes, '\' quoting the next
// character, '!' before a pattern for an exception. A malformed pattern matches nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

class IgnoreRules {
  public:
    // No file: nothing is ignored. A file that cannot be read is a ContextRead error.
    static Result<IgnoreRules> read(const std::optional<std::filesystem::path>& file);
    // Each pattern is read as one line of an ignore file.
    static IgnoreRules from_patterns(std::vector<std::string> patterns);

    // These rules and then `patterns` (COPY --exclude), which win where both match.
    IgnoreRules with(const std::vector<std::string>& patterns) const;

    // `relative`: a path inside the context, '/'-separated, without a leading '/'. The last
    // pattern matching the path or one of its parent directories decides.
    bool ignored(std::string_view relative) const;

    // Whether an exception could bring back something below the ignored directory `relative`:
    // when not, nothing under it needs to be looked at.
    bool may_include_below(std::string_view relative) const;

  private:
    struct Pattern {
        std::string text;  // cleaned like a path, without the '!'
        bool exception = false;
    };

    IgnoreRules() = default;
    void add_line(std::string_view line);

    std::vector<Pattern> patterns_;
};

// Whether the file name `name` matches one component of a COPY source glob: as in an ignore
// file, except that "**" is no more than '*'.
bool source_glob_match(std::string_view pattern, std::string_view name);

}  // namespace kelvo::builder
