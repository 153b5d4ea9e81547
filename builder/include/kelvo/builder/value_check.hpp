#pragma once
// The values a build would give its instructions, checked from the build file alone.

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// Works through the stages as a build would, with the ARG defaults, `build_args` and the ENV
// lines in file order (nothing is known of the base images' own environment): the first
// reference that cannot be expanded, a FROM that is blank after expansion or a port that is
// not one gives the error the build would give.
Result<void> check_values(const Dockerfile& dockerfile, const StringMap& build_args = {});

}  // namespace kelvo::builder
