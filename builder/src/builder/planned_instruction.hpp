#pragma once
// An instruction as it runs: variables substituted, stage references turned into the images
// this build made for them, paths resolved.

#include <filesystem>
#include <string>

#include "built_stages.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

struct PlanInputs {
    // What references see at this point of the stage.
    const StringMap& variables;
    const BuiltStages& built;
    std::filesystem::path context;
    // The stage's working directory before the instruction.
    std::string workdir;
    // Only the variables substituted, references and paths left as written: the step as a
    // person reads it.
    bool substitute_only = false;
};

// Substitutes variables where a Dockerfile allows them (not in RUN, CMD and ENTRYPOINT, whose
// shell does it), then: WORKDIR and relative COPY and ADD destinations joined to the current
// directory; EXPOSE as one "port/protocol"
// per port; COPY --from and RUN --mount from= a built stage as its image, with relative
// sources from that stage's root; a bind mount's source in the context as an absolute path.
// Fails with `VariableExpansion`, `InvalidInstruction` (a bad port) or `PathEscape` (a bind
// source outside the context).
Result<Instruction> plan_instruction(const Instruction& instruction, const PlanInputs& inputs);

// `path` joined to `workdir` unless absolute, normalised, without a trailing slash.
std::string join_workdir(const std::string& workdir, const std::string& path);

}  // namespace kelvo::builder
