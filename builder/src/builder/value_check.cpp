// Checking a build file's values without building it.

#include "kelvo/builder/value_check.hpp"

#include "expansion_line.hpp"
#include "planned_instruction.hpp"
#include "stage_scope.hpp"

namespace kelvo::builder {

Result<void> check_values(const Dockerfile& dockerfile, const StringMap& build_args) {
    // The global ARGs are resolved once and shared by every stage's scope, and a failure here
    // stops the whole check.
    auto globals = GlobalArgs::resolve(dockerfile.global_args, build_args);
    if (!globals) {
        return std::unexpected(std::move(globals.error()));
    }
    BuiltStages earlier;
    for (const Stage& stage : dockerfile.stages) {
        // The base is only checked for errors; its value is not used afterwards.
        if (auto base = expanded_base(stage, *globals); !base) {
            return std::unexpected(at_line(std::move(base.error()), stage.line));
        }
        // No base image is read here, so the environment starts empty, and references see only the
        // ARGs and ENVs written in the file.
        StageScope scope(*globals, build_args, {}, dockerfile.global_args_in_every_stage);
        std::string workdir = "/";
        for (std::size_t index = 0; index < stage.instructions.size(); ++index) {
            const Instruction& instruction = stage.instructions[index];
            // ARGs change the scope directly and are never planned.
            if (const auto* arg = instruction.get_if<Instruction::Arg>()) {
                if (auto declared = scope.declare(arg->value); !declared) {
                    return std::unexpected(
                        at_line(std::move(declared.error()), stage.line_of(index)));
                }
                continue;
            }
            // The variables are taken before each instruction, so an ENV affects the instructions
            // after it, never itself.
            const StringMap variables = scope.variables();
            // With the root as context no bind source can leave it: there is no context here.
            auto planned = plan_instruction(
                instruction,
                {.variables = variables, .built = earlier, .context = "/", .workdir = workdir});
            if (!planned) {
                return std::unexpected(at_line(std::move(planned.error()), stage.line_of(index)));
            }
            // Only ENV and WORKDIR carry state forward. The planned WORKDIR value becomes the
            // directory against which the next instructions are planned.
            if (const auto* env = planned->get_if<Instruction::Env>()) {
                scope.set_env(env->value.vars);
            } else if (const auto* dir = planned->get_if<Instruction::Workdir>()) {
                workdir = dir->value;
            }
        }
        // A stage is recorded only after all its instructions, so later stages can refer to it but
        // it can never refer to itself.
        earlier.record_image(stage, stage.identifier());
    }
    return {};
}

}  // namespace kelvo::builder
