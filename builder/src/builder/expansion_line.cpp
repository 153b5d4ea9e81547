/*
 * Stamps a build-file line onto expansion and invalid-instruction errors whose line is still zero,
 * which marks them as not yet placed; any other error passes through.
 */
#include "expansion_line.hpp"

namespace kelvo::builder {

BuildError at_line(BuildError error, std::size_t line) {
    if (auto* expansion = std::get_if<BuildError::VariableExpansion>(&error.kind);
        expansion && expansion->line == 0) {
        expansion->line = line;
    } else if (auto* invalid = std::get_if<BuildError::InvalidInstruction>(&error.kind);
               invalid && invalid->line == 0) {
        invalid->line = line;
    }
    return error;
}

}  // namespace kelvo::builder
