/*
 * Converts a whole KImagefile model into the Dockerfile model. kimage_to_dockerfile first makes
 * top-level args into global args. It then builds either one stage from `base` or one stage per
 * entry of `stages`, and rejects a leftover `build` or an image with none of these. Each stage is
 * filled in a fixed order: stage args, Env, Workdir, the steps, then the image settings. Every
 * failure is passed up unchanged as the Result error. In multi-stage form, the top-level settings
 * are appended to the last stage, after that stage's own instructions.
 */
#include "kelvo/builder/kimage/converter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelvo/builder/dockerfile/duration.hpp"
#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/dockerfile/shell_or_exec.hpp"
#include "kelvo/platform/log.hpp"

namespace kelvo::builder::kimage {
namespace {

// Log target passed to the debug log written when a conversion succeeds.
constexpr std::string_view kLogTarget = "kelvo_builder::kimage::converter";

// A KImagefile command in the model's form: a text is the shell form, a list the exec form.
ShellOrExec shell_or_exec(const KCommand& command) {
    if (const auto* shell = std::get_if<KCommand::Shell>(&command.kind)) {
        return ShellOrExec::Shell{shell->value};
    }
    return ShellOrExec::Exec{std::get<KCommand::Exec>(command.kind).value};
}

// Any value other than "shared" or "private", including none at all, yields Locked.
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

// Wraps the text as a KImagefile validation error; the std::unexpected converts into each Result
// type returned in this file.
std::unexpected<BuildError> broken(std::string message) {
    return std::unexpected<BuildError>(BuildError::KImagefileValidation{std::move(message)});
}

// An empty value means no default. For example, ("V", "") gives ARG V, and ("V", "1") gives ARG V
// with default "1".
ArgInstruction arg_of(const std::string& name, const std::string& value) {
    return ArgInstruction{
        .name = name,
        .default_value = value.empty() ? std::nullopt : std::optional<std::string>(value)};
}

// KImage and KStage share these settings: Env, then Workdir, in front of the steps.
template <typename Record>
void append_environment(const Record& record, std::vector<Instruction>& instructions) {
    // An empty env map adds nothing; otherwise all the variables go into a single ENV.
    if (!record.env.empty()) {
        instructions.push_back(Instruction::Env{EnvInstruction{.vars = record.env}});
    }
    if (record.workdir) {
        instructions.push_back(Instruction::Workdir{*record.workdir});
    }
}

// Converts the steps in order and stops at the first failing one. Instructions already appended
// stay in the vector, and every caller here then returns the error and drops the stage.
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
    // The order is labels, exposed ports, user, volumes, healthcheck, stop signal, entrypoint,
    // cmd. Each is added only when it is set or non-empty.
    if (!record.labels.empty()) {
        instructions.push_back(Instruction::Label{record.labels});
    }
    if (record.expose) {
        auto exposed = expose_instructions(*record.expose);
        if (!exposed) {
            return std::unexpected(std::move(exposed.error()));
        }
        // A list expose can yield several EXPOSE instructions, moved to the end in their order.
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

// Relies on the caller having checked that image.base is set. The single stage gets index 0 and no
// name, and it has no ARG lines of its own, because top-level args become global args only.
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
    // Without base, a set build is reported with the internal-error text, since build must already
    // have been turned into a base. With neither set, the plain requirement message is used.
    if (!source.base) {
        if (source.build) {
            return broken(fmt::format(
                "stage '{}': 'build' directive was not resolved to a 'base' image. This is an "
                "internal error.",
                name));
        }
        return broken(fmt::format("stage '{}': must have 'base' or 'build' set", name));
    }
    // A base matching any stage name, whether earlier, later or the stage's own, becomes a stage
    // reference instead of a parsed image. For example, base "builder" with a stage named builder
    // points at that stage.
    bool names_stage = stage_names.contains(*source.base);
    Stage stage{.index = index,
                .name = name,
                .base_image = names_stage ? ImageRef(ImageRef::Stage{*source.base})
                                          : ImageRef::parse(*source.base),
                .platform = source.platform};
    // Stage args come first, one ARG per entry in the iteration order of source.args, ahead of Env
    // and Workdir.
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

// Works in two passes: all stage names are collected before any stage is built, so a stage may
// name a later one as its base.
Result<std::vector<Stage>> stages_of(const KImage& image) {
    // Holds string_views into the keys of image.stages, so it is valid only while image is.
    StageNames names;
    for (const auto& entry : *image.stages) {
        names.insert(entry.first);
    }
    std::vector<Stage> stages;
    for (const auto& [name, source] : *image.stages) {
        // stages.size() gives consecutive indices 0, 1, 2 and so on, in the iteration order of
        // image.stages.
        auto stage = named_stage(stages.size(), name, source, names);
        if (!stage) {
            return std::unexpected(std::move(stage.error()));
        }
        stages.push_back(std::move(*stage));
    }
    // The top-level settings configure the final image, which the last stage makes.
    if (!stages.empty()) {
        auto& last = stages.back().instructions;
        // The top-level Env, Workdir and settings follow the last stage's own instructions. For
        // example, a stage cmd followed by a top-level cmd gives two CMD lines.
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
    // base takes precedence: when it is set, stages and build are ignored, and stages is used only
    // when base is absent.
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
    // Logged only on success, with the final stage count.
    platform::log::debug(kLogTarget, "KImagefile converted to {} stages", dockerfile.stages.size());
    return dockerfile;
}

// Checks the step's fields in the order run, copy, add, env, workdir, user; the first one set
// decides the instruction, and later fields are ignored.
Result<Instruction> convert_step(const KStep& step) {
    if (step.run) {
        return run_instruction(*step.run, step.cache);
    }
    if (step.copy) {
        // A missing `to` becomes an empty destination, not an error.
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

// Produces one EXPOSE per port. Numeric entries become decimal text, and text entries are kept as
// written once the port reader accepts them.
Result<std::vector<Instruction>> expose_instructions(const KExpose& expose) {
    if (const auto* port = std::get_if<KExpose::Port>(&expose.kind)) {
        return std::vector<Instruction>{Instruction::Expose{{std::to_string(port->value)}}};
    }
    std::vector<Instruction> instructions;
    for (const auto& port_text : std::get<KExpose::List>(expose.kind).value) {
        if (const auto* number = std::get_if<KPortSpec::Number>(&port_text.kind)) {
            instructions.push_back(Instruction::Expose{{std::to_string(number->value)}});
            continue;
        }
        const auto& text = std::get<KPortSpec::Text>(port_text.kind).value;
        // Parsing here only validates; the instruction gets the original text, not the parsed
        // form.
        if (auto parsed = dockerfile::parse_exposed_port(text); !parsed) {
            // A KImagefile fails only as a whole file, with the reason the port reader gave.
            const auto* invalid = parsed.error().get_if<BuildError::InvalidInstruction>();
            return std::unexpected(BuildError::KImagefileValidation{invalid->reason});
        }
        instructions.push_back(Instruction::Expose{{text}});
    }
    return instructions;
}

// Only the durations that are present get parsed; absent ones leave the matching field empty, and
// retries is copied unchanged.
Result<Instruction> healthcheck_instruction(const KHealthcheck& healthcheck) {
    HealthcheckInstruction::Check check{.command = shell_or_exec(healthcheck.cmd),
                                        .retries = healthcheck.retries};
    struct Duration {
        std::string_view what;
        const std::optional<std::string>& text;
        std::optional<std::chrono::nanoseconds>& value;
    };
    // Each row ties a label, the optional source text and the field to fill, so one loop serves
    // all three durations.
    const Duration durations[] = {
        {"healthcheck interval", healthcheck.interval, check.interval},
        {"healthcheck timeout", healthcheck.timeout, check.timeout},
        {"healthcheck start_period", healthcheck.start_period, check.start_period},
    };
    for (const auto& duration : durations) {
        if (!duration.text) {
            continue;
        }
        auto parsed = dockerfile::parse_duration(*duration.text);
        if (!parsed) {
            // The error names the failing setting and the text it was given, followed by the
            // parser's own message.
            return std::unexpected(BuildError::KImagefileValidation{fmt::format(
                "invalid {} '{}': {}", duration.what, *duration.text, parsed.error().message)});
        }
        // duration is const, but value is a reference member, so this writes into check.
        duration.value = *parsed;
    }
    return Instruction::Healthcheck{HealthcheckInstruction{std::move(check)}};
}

}  // namespace kelvo::builder::kimage
