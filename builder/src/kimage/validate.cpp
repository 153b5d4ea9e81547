/*
 * Checks a read KImage against rules the YAML shape alone cannot express and returns the first
 * broken rule as a KImagefileValidation error. validate_kimage first checks the version, then that
 * exactly one build mode is set, then walks either the top-level steps or each stage's steps.
 * validate_step checks a single step. Messages name the stage and the step's 1-based position and
 * list the offending keys in the fixed order of the note calls.
 */
#include "kelvo/builder/kimage/validate.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "kelvo/builder/kimage/parse.hpp"
#include "kelvo/builder/kimage/yaml_reader.hpp"
#include "kelvo/platform/log.hpp"

namespace kelvo::builder::kimage {
namespace {

std::unexpected<BuildError> broken(std::string message) {
    return std::unexpected<BuildError>(BuildError::KImagefileValidation{std::move(message)});
}

// Collects the names of the instruction fields that are set, in a fixed order, so a step with both
// env and run always reports "run, env" whatever the document order.
std::vector<std::string_view> instruction_keys(const KStep& step) {
    std::vector<std::string_view> keys;
    auto note = [&keys](bool present, std::string_view key) {
        if (present) {
            keys.push_back(key);
        }
    };
    note(step.run.has_value(), "run");
    note(step.copy.has_value(), "copy");
    note(step.add.has_value(), "add");
    note(step.env.has_value(), "env");
    note(step.workdir.has_value(), "workdir");
    note(step.user.has_value(), "user");
    return keys;
}

// Works the same way for the five build modes, so a document with both wasm and runtime reports
// "runtime, wasm".
std::vector<std::string_view> build_modes(const KImage& image) {
    std::vector<std::string_view> modes;
    auto note = [&modes](bool present, std::string_view key) {
        if (present) {
            modes.push_back(key);
        }
    };
    note(image.runtime.has_value(), "runtime");
    note(image.wasm.has_value(), "wasm");
    note(image.stages.has_value(), "stages");
    note(image.base.has_value(), "base");
    note(image.build.has_value(), "build");
    return modes;
}

Result<void> validate_steps(const std::vector<KStep>& steps,
                            std::optional<std::string_view> stage) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Positions are 1-based: steps[0] is reported as "step 1". The loop stops at the first
        // broken step.
        if (auto valid = validate_step(steps[i], i + 1, stage); !valid) {
            return valid;
        }
    }
    return {};
}

Result<void> validate_stage(std::string_view name, const KStage& stage) {
    if (!stage.base && !stage.build) {
        return broken(fmt::format(
            "stage '{}': exactly one of 'base' or 'build' must be set, but neither was found",
            name));
    }
    if (stage.base && stage.build) {
        return broken(fmt::format(
            "stage '{}': 'base' and 'build' are mutually exclusive, but both were set", name));
    }
    // Steps are checked only after the base/build rule, so a stage with both set reports that
    // before any step error.
    return validate_steps(stage.steps, name);
}

}  // namespace

Result<void> validate_kimage(const KImage& image) {
    // An absent version is accepted; a present one must be exactly "1", so "1.0" is refused.
    if (image.version && *image.version != "1") {
        return broken(fmt::format("unsupported version '{}', only version \"1\" is supported",
                                  *image.version));
    }
    auto modes = build_modes(image);
    constexpr std::string_view kModeRule =
        "exactly one of 'runtime', 'wasm', 'stages', 'base', or 'build' must be set";
    if (modes.empty()) {
        return broken(fmt::format("{}, but none were found", kModeRule));
    }
    if (modes.size() > 1) {
        return broken(
            fmt::format("{}, but multiple were found: {}", kModeRule, fmt::join(modes, ", ")));
    }
    // Top-level steps are checked only in the base and build modes; with runtime, wasm or stages
    // they are not validated here.
    if (image.base || image.build) {
        if (auto valid = validate_steps(image.steps, std::nullopt); !valid) {
            return valid;
        }
    }
    if (image.stages) {
        // Stages are checked in the map's order, which is the order in which each name first
        // appears in the document, and the first broken stage ends the check.
        for (const auto& [name, stage] : *image.stages) {
            if (auto valid = validate_stage(name, stage); !valid) {
                return valid;
            }
        }
    }
    return {};
}

Result<void> validate_step(const KStep& step, std::size_t position,
                           std::optional<std::string_view> stage) {
    std::string at = stage ? fmt::format("stage '{}', step {}", *stage, position)
                           : fmt::format("step {}", position);
    auto keys = instruction_keys(step);
    if (keys.empty()) {
        return broken(
            fmt::format("{}: step must have exactly one instruction type (run, copy, "
                        "add, env, workdir, user), but none were found",
                        at));
    }
    if (keys.size() > 1) {
        return broken(fmt::format(
            "{}: step must have exactly one instruction type, but multiple were found: {}", at,
            fmt::join(keys, ", ")));
    }
    std::string_view kind = keys.front();
    // add follows the same rules as copy: both need to, and only they may carry from, owner and
    // chmod.
    bool copies = kind == "copy" || kind == "add";
    if (copies && !step.to) {
        return broken(fmt::format("{}: '{}' step must have a 'to' field", at, kind));
    }
    // cache is a vector, so an absent key and an empty list both pass; only a non-empty list on a
    // step other than run is refused.
    if (!step.cache.empty() && kind != "run") {
        return broken(fmt::format("{}: 'cache' is only valid on 'run' steps, not '{}'", at, kind));
    }
    const std::pair<std::string_view, bool> modifiers[] = {
        {"from", step.from.has_value()},
        {"owner", step.owner.has_value()},
        {"chmod", step.chmod.has_value()},
    };
    for (const auto& [modifier, present] : modifiers) {
        if (present && !copies) {
            return broken(fmt::format("{}: '{}' is only valid on 'copy'/'add' steps, not '{}'", at,
                                      modifier, kind));
        }
    }
    return {};
}

Result<KImage> parse_kimagefile(std::string_view text) {
    auto image = read_kimage(text);
    if (!image) {
        return std::unexpected(BuildError::KImagefileParse{std::move(image.error().message)});
    }
    if (auto valid = validate_kimage(*image); !valid) {
        return std::unexpected(std::move(valid.error()));
    }
    platform::log::debug("kelvo_builder::kimage", "KImagefile read and checked");
    return std::move(*image);
}

}  // namespace kelvo::builder::kimage
