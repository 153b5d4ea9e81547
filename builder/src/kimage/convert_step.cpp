/*
 * Maps one KImagefile step to exactly one Dockerfile instruction. The step's fields are tested in
 * a fixed order (run, copy, add, env, workdir, user) and the first one set wins, so a step with
 * both run and copy becomes only a RUN. A run step brings its cache mounts, each with a sharing
 * mode read from text. Copy and add take one source or several. A step with none of these fields
 * is a KImagefile validation error.
 */
#include <string>
#include <vector>

#include "command_form.hpp"
#include "kelvo/builder/kimage/converter.hpp"

namespace kelvo::builder::kimage {
namespace {

// Unset text, or any text other than these two words, falls back to Locked.
CacheSharing sharing_of(const std::optional<std::string>& sharing) {
    if (sharing == "shared") {
        return CacheSharing::Shared;
    }
    if (sharing == "private") {
        return CacheSharing::Private;
    }
    return CacheSharing::Locked;
}

Instruction run_instruction(const KCommand& command, const std::vector<KCacheMount>& cache) {
    RunInstruction run{.command = shell_or_exec(command)};
    // Mounts keep their KImagefile order; an empty cache list leaves the RUN with no mounts.
    for (const auto& mount : cache) {
        run.mounts.push_back(RunMount::Cache{.target = mount.target,
                                             .id = mount.id,
                                             .sharing = sharing_of(mount.sharing),
                                             .readonly = mount.readonly});
    }
    return Instruction::Run{std::move(run)};
}

std::vector<std::string> sources_of(const KCopySources& sources) {
    if (const auto* single = std::get_if<KCopySources::Single>(&sources.kind)) {
        return {single->value};
    }
    return std::get<KCopySources::Multiple>(sources.kind).value;
}

}  // namespace

Result<Instruction> convert_step(const KStep& step) {
    if (step.run) {
        return run_instruction(*step.run, step.cache);
    }
    if (step.copy) {
        // A missing `to` becomes an empty destination rather than an error.
        return Instruction::Copy{CopyInstruction{.sources = sources_of(*step.copy),
                                                 .destination = step.to.value_or(""),
                                                 .from = step.from,
                                                 .chown = step.owner,
                                                 .chmod = step.chmod}};
    }
    if (step.add) {
        // ADD has no source stage, so a `from` is not carried over.
        return Instruction::Add{AddInstruction{.sources = sources_of(*step.add),
                                               .destination = step.to.value_or(""),
                                               .chown = step.owner,
                                               .chmod = step.chmod}};
    }
    if (step.env) {
        return Instruction::Env{EnvInstruction{.vars = *step.env}};
    }
    if (step.workdir) {
        return Instruction::Workdir{*step.workdir};
    }
    if (step.user) {
        return Instruction::User{*step.user};
    }
    return std::unexpected(BuildError::KImagefileValidation{
        "step has no recognised instruction (run, copy, add, env, workdir, user)"});
}

}  // namespace kelvo::builder::kimage
