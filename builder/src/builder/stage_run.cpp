// Running the stages of a build, each in its own working container.

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>

#include "base_image.hpp"
#include "build_run.hpp"
#include "copy_from.hpp"
#include "image_names.hpp"
#include "kelvo/builder/buildah/translate.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

Result<void> BuildRun::run_stage(const Stage& stage, std::size_t position, bool last) {
    send_event(options_.event_sender, StageStarted{.index = position,
                                                   .name = stage.name,
                                                   .base_image = stage.base_image.to_string()});
    auto container = create_container(stage);
    if (!container) {
        return std::unexpected(std::move(container.error()));
    }
    workdir_.assign(1, '/');
    for (std::size_t index = 0; index < stage.instructions.size(); ++index) {
        if (auto done = run_instruction(stage.instructions[index], *container, position, index);
            !done) {
            return done;
        }
    }
    // An unnamed last stage is only ever the final image; every other stage may be a source
    // of later COPY --from or FROM, so it is kept as an intermediate image.
    if (stage.name || !last) {
        const std::string image = intermediate_image_name(stage.identifier());
        if (auto committed = commit(*container, image, false); !committed) {
            return std::unexpected(std::move(committed.error()));
        }
        built_.record(stage, image, workdir_);
        if (!last) {
            remove_container(*container);
        }
    }
    send_event(options_.event_sender, StageComplete{.index = position});
    return {};
}

Result<std::string> BuildRun::create_container(const Stage& stage) {
    auto base = resolve_base_image(stage.base_image, built_, options_.default_registry);
    if (!base) {
        return std::unexpected(std::move(base.error()));
    }
    auto created = executor_.execute_checked(buildah::BuildahCommand::from(*base));
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    std::string container(platform::trim_white_space(created->stdout_text));
    containers_.push_back(container);
    log::debug(kBuilderLogTarget, "Created container {} for stage {} (base: {})", container,
               stage.identifier(), *base);
    return container;
}

Result<void> BuildRun::run_instruction(const Instruction& instruction, const std::string& container,
                                       std::size_t position, std::size_t index) {
    send_event(options_.event_sender,
               InstructionStarted{
                   .stage = position, .index = index, .instruction = summary_text(instruction)});
    const Instruction runnable = for_execution(instruction, built_);
    for (const buildah::BuildahCommand& command :
         buildah::translate(runnable, container, options_.context)) {
        auto output = executor_.execute_streaming(command, options_.event_sender);
        if (!output) {
            return std::unexpected(std::move(output.error()));
        }
        if (output->exit_code != 0) {
            send_event(options_.event_sender, BuildFailed{.error = output->stderr_text});
            remove_container(container);
            return std::unexpected(BuildError::BuildahExecution{
                .command = command.to_command_string(),
                .exit_code = output->exit_code,
                .stderr_text = std::move(output->stderr_text),
            });
        }
    }
    if (const auto* workdir = instruction.get_if<Instruction::Workdir>()) {
        workdir_ = workdir->value;
    }
    send_event(options_.event_sender,
               InstructionComplete{.stage = position, .index = index, .cached = false});
    return {};
}

}  // namespace kelvo::builder
