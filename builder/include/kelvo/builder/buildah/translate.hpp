#pragma once
// From a build instruction to the buildah invocations that carry it out on a working
// container.

#include <filesystem>
#include <string>
#include <vector>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::buildah {

// The commands in the order they must run; empty for instructions that do not change the
// container (ARG is the pipeline's business; ONBUILD is unsupported and logged as a warning).
// COPY and ADD read their sources from the build `context`.
std::vector<BuildahCommand> translate(const Instruction& instruction, const std::string& container,
                                      const std::filesystem::path& context);

}  // namespace kelvo::builder::buildah
