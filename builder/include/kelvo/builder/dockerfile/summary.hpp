#pragma once
// The structural text of an instruction, shown while a build runs:
// Workdir("/app"), Run(RunInstruction { command: Shell("npm ci"), mounts: [], … }).

#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

std::string summary_text(const Instruction& instruction);

// Cache { target: "/root/.npm", id: None, sharing: Locked, readonly: false }
std::string summary_text(const RunMount& mount);

}  // namespace kelvo::builder
