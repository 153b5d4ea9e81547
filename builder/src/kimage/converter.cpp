#include "kelvo/builder/kimage/converter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "command_form.hpp"
#include "kelvo/platform/log.hpp"

namespace kelvo::builder::kimage {
namespace {

constexpr std::string_view kLogTarget = "kelvo_builder::kimage::converter";

std::unexpected<BuildError> broken(std::string message) {
    return std::unexpected<BuildError>(BuildError::KImagefileValidation{std::move(message)});
}

ArgInstruction arg_of(const std::string& name, const std::string& value) {
    return ArgInstruction{
        .name = name,
        .default_value = value.empty() ? std::nullopt : std::optional<std::string>(value)};
}

// KImage and KStage share these settings: Env, then Workdir, in front of the steps.
template <typename Record>
void append_environment(const Record& record, std::vector<Instruction>& instructions) {
    if (!record.env.empty()) {
        instructions.push_back(Instruction::Env{EnvInstruction{.vars = record.env}});
    }
    if (record.workdir) {
        instructions.push_back(Instruction::Workdir{*record.workdir});
    }
}

Result<void> append_steps(const std::vector<KStep>& steps, std::vector<Instruction>& instructions) {
    for (const auto& step : steps) {
        auto instruction = convert_step(step);
        if (!instruction) {
            return std::unexpected(std::move(instruction.error()));
        }
        instructions.push_back(std::move(*instruction));
    }
    return {};
}

// The image settings that follow the steps, in their fixed order.
template <typename Record>
Result<void> append_image_settings(const Record& record, std::vector<Instruction>& instructions) {
    if (!record.labels.empty()) {
        instructions.push_back(Instruction::Label{record.labels});
    }
    if (record.expose) {
        auto exposed = expose_instructions(*record.expose);
        if (!exposed) {
            return std::unexpected(std::move(exposed.error()));
        }
        std::ranges::move(*exposed, std::back_inserter(instructions));
    }
    if (record.user) {
        instructions.push_back(Instruction::User{*record.user});
    }
    if (!record.volumes.empty()) {
        instructions.push_back(Instruction::Volume{record.volumes});
    }
    if (record.healthcheck) {
        auto healthcheck = healthcheck_instruction(*record.healthcheck);
        if (!healthcheck) {
            return std::unexpected(std::move(healthcheck.error()));
        }
        instructions.push_back(std::move(*healthcheck));
    }
    if (record.stopsignal) {
        instructions.push_back(Instruction::Stopsignal{*record.stopsignal});
    }
    if (record.entrypoint) {
        instructions.push_back(Instruction::Entrypoint{shell_or_exec(*record.entrypoint)});
    }
    if (record.cmd) {
        instructions.push_back(Instruction::Cmd{shell_or_exec(*record.cmd)});
    }
    return {};
}

Result<Stage> single_stage(const KImage& image) {
    Stage stage{.index = 0, .base_image = ImageRef::parse(*image.base), .platform = image.platform};
    append_environment(image, stage.instructions);
    if (auto steps = append_steps(image.steps, stage.instructions); !steps) {
        return std::unexpected(std::move(steps.error()));
    }
    if (auto settings = append_image_settings(image, stage.instructions); !settings) {
        return std::unexpected(std::move(settings.error()));
    }
    return stage;
}

using StageNames = std::unordered_set<std::string_view>;

Result<Stage> named_stage(std::size_t index, const std::string& name, const KStage& source,
                          const StageNames& stage_names) {
    if (!source.base) {
        if (source.build) {
            return broken(fmt::format(
                "stage '{}': 'build' directive was not resolved to a 'base' image. This is an "
                "internal error.",
                name));
        }
        return broken(fmt::format("stage '{}': must have 'base' or 'build' set", name));
    }
    bool names_stage = stage_names.contains(*source.base);
    Stage stage{.index = index,
                .name = name,
                .base_image = names_stage ? ImageRef(ImageRef::Stage{*source.base})
                                          : ImageRef::parse(*source.base),
                .platform = source.platform};
    for (const auto& [arg, value] : source.args) {
        stage.instructions.push_back(Instruction::Arg{arg_of(arg, value)});
    }
    append_environment(source, stage.instructions);
    if (auto steps = append_steps(source.steps, stage.instructions); !steps) {
        return std::unexpected(std::move(steps.error()));
    }
    if (auto settings = append_image_settings(source, stage.instructions); !settings) {
        return std::unexpected(std::move(settings.error()));
    }
    return stage;
}

Result<std::vector<Stage>> stages_of(const KImage& image) {
    StageNames names;
    for (const auto& entry : *image.stages) {
        names.insert(entry.first);
    }
    std::vector<Stage> stages;
    for (const auto& [name, source] : *image.stages) {
        auto stage = named_stage(stages.size(), name, source, names);
        if (!stage) {
            return std::unexpected(std::move(stage.error()));
        }
        stages.push_back(std::move(*stage));
    }
    // The top-level settings configure the final image, which the last stage makes.
    if (!stages.empty()) {
        auto& last = stages.back().instructions;
        append_environment(image, last);
        if (auto settings = append_image_settings(image, last); !settings) {
            return std::unexpected(std::move(settings.error()));
        }
    }
    return stages;
}

}  // namespace

Result<Dockerfile> kimage_to_dockerfile(const KImage& image) {
    // The format has no way to declare a top-level argument again in a stage.
    Dockerfile dockerfile{.global_args_in_every_stage = true};
    // The map iterates in byte order of the names, which is the order global arguments take.
    for (const auto& [name, value] : image.args) {
        dockerfile.global_args.push_back(arg_of(name, value));
    }
    if (image.base) {
        auto stage = single_stage(image);
        if (!stage) {
            return std::unexpected(std::move(stage.error()));
        }
        dockerfile.stages.push_back(std::move(*stage));
    } else if (image.stages) {
        auto stages = stages_of(image);
        if (!stages) {
            return std::unexpected(std::move(stages.error()));
        }
        dockerfile.stages = std::move(*stages);
    } else if (image.build) {
        return broken(
            "KImage has 'build' set but it was not resolved to a 'base' image. This is an internal "
            "error — build directives must be resolved before conversion.");
    } else {
        return broken(
            "KImage must have 'base', 'build', or 'stages' set to convert to a Dockerfile");
    }
    platform::log::debug(kLogTarget, "KImagefile converted to {} stages", dockerfile.stages.size());
    return dockerfile;
}

}  // namespace kelvo::builder::kimage
