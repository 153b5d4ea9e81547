#include "expansion_line.hpp"

#include <fmt/format.h>

namespace kelvo::builder {

BuildError at_line(BuildError error, std::size_t line) {
    if (auto* expansion = std::get_if<BuildError::VariableExpansion>(&error.kind);
        expansion && line > 0) {
        expansion->message = fmt::format("line {}: {}", line, expansion->message);
    }
    return error;
}

}  // namespace kelvo::builder
