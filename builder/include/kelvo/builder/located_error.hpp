#pragma once
// What a build-file reader refused, and where: the Dockerfile reader, the KImagefile reader and
// the duration reader all fail with this.

#include <cstddef>
#include <string>

namespace kelvo::builder {

struct LocatedError {
    // Where the refused text starts: line and column from 1, the column counted in characters;
    // 0 where the reader cannot say (a duration is one line, so its line is always 0).
    std::size_t line = 0;
    std::size_t column = 0;
    // The reader's own words. The Dockerfile reader's say no more than what is wrong ("expected
    // a command after RUN"); the KImagefile and duration readers' keep the place where they
    // have always named it ("… at line 7 column 9", "invalid character at 3"), because a YAML
    // error can name two places, the problem and the structure it stood in.
    std::string message;
    bool operator==(const LocatedError&) const = default;
};

}  // namespace kelvo::builder
