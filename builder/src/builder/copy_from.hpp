#pragma once
// COPY --from naming a stage of this build.

#include "built_stages.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

// The instruction as it runs: a COPY whose --from is a built stage's name or index reads from
// that stage's intermediate image, with relative sources taken from the working directory
// the stage ended in. Everything else, including --from an image, is unchanged.
Instruction for_execution(const Instruction& instruction, const BuiltStages& built);

}  // namespace kelvo::builder
