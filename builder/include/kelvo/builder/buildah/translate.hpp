#pragma once
// From a build instruction to the buildah invocations that carry it out on a working
// container.

#include <filesystem>
#include <string>
#include <vector>

#include "kelvo/builder/buildah/command.hpp"
#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::buildah {

inline const std::vector<std::string> kDefaultShell = {"/bin/sh", "-c"};

// What an instruction sees besides its own values. The instruction itself comes with its
// variables already substituted and its stage references already turned into image names.
struct TranslationContext {
    std::string container;
    // COPY and ADD sources and RUN bind-mount sources are read from here, and only from here.
    std::filesystem::path context;
    // The stage's SHELL: shell-form RUN, CMD and ENTRYPOINT run through it.
    std::vector<std::string> shell = kDefaultShell;
    // Build arguments a RUN sees in its environment for that command only.
    StringMap run_env{};
    // The ignore file COPY and ADD from the context honour, when the context has one.
    std::optional<std::filesystem::path> ignore_file{};
    // A directory of this build's own: an empty directory "empty" (copied to make a WORKDIR's
    // directory) and, under "heredoc", the files of this instruction's heredocs.
    std::filesystem::path scratch{};
};

// The commands in the order they must run; empty for instructions that do not change the
// container (ARG is the pipeline's business, and so is making a WORKDIR's directory, as a
// copy of `empty_directory` where no later COPY makes it). RUN, COPY, ADD and ENV leave an
// entry in the image's history. A RUN mount that buildah run cannot provide (secret, ssh) or
// --security=insecure gives `InvalidInstruction` naming it.
Result<std::vector<BuildahCommand>> translate(const Instruction& instruction,
                                              const TranslationContext& context);

// Where `translate` expects the files of an instruction's heredocs: scratch/heredoc/<name>.
std::filesystem::path heredoc_directory(const std::filesystem::path& scratch);
// The empty directory whose copy makes a missing working directory, owned by root, and leaves
// an existing one as it is.
std::filesystem::path empty_directory(const std::filesystem::path& scratch);

}  // namespace kelvo::builder::buildah
