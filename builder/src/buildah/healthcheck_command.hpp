#pragma once
// buildah config --healthcheck from a HEALTHCHECK instruction.

#include <string>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::buildah {

// The test command, then the timing options in whole seconds (fractions dropped) and the
// retries, then the container; the start interval is not passed on.
BuildahCommand healthcheck_command(const std::string& container,
                                   const HealthcheckInstruction& healthcheck);

}  // namespace kelvo::builder::buildah
