// The instruction cache in a build: keys for a stage's steps, where a stage can start from a
// stored result, and storing results on the way.
//
// A key chains the key before it (the base image's id for the first) with the step as it
// runs: its text after substitution, the variables it sees and what it reads from outside the
// build file (context files, other stages, images). Results are stored before each step that
// reads from outside (the usual place for a change) once files changed since the last store,
// and at a stage's end; not after every step: each store is a commit and a new container.

#include <fmt/format.h>

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>

#include "build_run.hpp"
#include "context_digest.hpp"
#include "expansion_line.hpp"
#include "image_names.hpp"
#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "log_target.hpp"
#include "planned_instruction.hpp"
#include "sha256.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

// Changes whenever what a key stands for changes, so that older entries simply miss.
constexpr std::string_view kKeyVersion = "kelvo-cache 1";

// Whether the step reads something the build file does not hold.
bool reads_outside(const Instruction& instruction) {
    if (instruction.get_if<Instruction::Copy>() != nullptr ||
        instruction.get_if<Instruction::Add>() != nullptr) {
        return true;
    }
    const auto* run = instruction.get_if<Instruction::Run>();
    return run != nullptr && !run->value.mounts.empty();
}

}  // namespace

std::string BuildRun::stage_end_key(const std::string& last_step, bool squash) {
    return Sha256().field(last_step).field(squash ? "end squashed" : "end").hex();
}

std::optional<BuildRun::StageCache> BuildRun::plan_stage_cache(const BuildPlan& plan,
                                                               const Stage& stage,
                                                               const std::string& base, bool last,
                                                               const nlohmann::json* settings) {
    StageCache cache{.settings = nlohmann::json::object(), .keys = {}};
    std::string base_identity = "scratch";
    if (base != "scratch") {
        if (settings != nullptr) {
            cache.settings = *settings;
        } else {
            auto inspected = executor_.execute(buildah::BuildahCommand::inspect_image(base));
            if (!inspected || inspected->exit_code != 0) {
                // Not in storage yet: buildah from pulls it, and the keys follow from the
                // container's settings.
                log::debug(kBuilderLogTarget, "No cache for stage {} until {} is pulled",
                           stage.identifier(), base);
                return std::nullopt;
            }
            cache.settings = nlohmann::json::parse(inspected->stdout_text, nullptr, false);
        }
        if (!without_triggers(cache.settings)) {
            // buildah from runs a base's ONBUILD triggers; a cache image must not run them
            // again.
            return std::nullopt;
        }
        cache.base_name = cache.settings.value("FromImage", std::string());
        cache.base_digest = cache.settings.value("FromImageDigest", std::string());
        bool own_stage = false;
        {
            const std::scoped_lock lock(mutex_);
            own_stage = std::ranges::any_of(
                built_.images, [&](const auto& entry) { return entry.second == base; });
        }
        const std::string image_id = cache.settings.value("FromImageID", std::string());
        const auto identity = own_stage          ? source_identity(base)
                              : image_id.empty() ? std::nullopt
                                                 : std::optional("image " + image_id);
        if (!identity) {
            return std::nullopt;
        }
        base_identity = *identity;
    }

    StageState state = initial_state(plan, cache.settings, "");
    std::string key =
        Sha256().field(kKeyVersion).field(options_.format.value_or("")).field(base_identity).hex();
    const BuiltStages built = built_now();
    for (const Instruction& instruction : stage.instructions) {
        const StringMap variables = state.scope.variables();
        const PlanInputs inputs{.variables = variables,
                                .built = built,
                                .context = options_.context,
                                .workdir = state.workdir};
        Instruction shown = instruction;
        Instruction planned = instruction;
        if (instruction.get_if<Instruction::Arg>() == nullptr) {
            PlanInputs substitute_only = inputs;
            substitute_only.substitute_only = true;
            auto written = plan_instruction(instruction, substitute_only);
            auto resolved = plan_instruction(instruction, inputs);
            // The step fails when it runs; no key reaches past it.
            if (!written || !resolved) {
                break;
            }
            shown = std::move(*written);
            planned = std::move(*resolved);
        }
        const auto input = step_input(shown, planned, state);
        if (!input) {
            break;
        }
        key = Sha256().field(key).field(*input).hex();
        if (!advance(state, planned)) {
            break;
        }
        cache.keys.push_back(key);
    }

    const std::size_t count = stage.instructions.size();
    if (cache.keys.size() == count && count > 0) {
        cache.whole = cache_->find(stage_end_key(cache.keys.back(), last && options_.squash));
    }
    for (std::size_t index = cache.keys.size(); index-- > 0;) {
        if (auto stored = cache_->find(cache.keys[index])) {
            cache.hit = index;
            cache.hit_image = std::move(*stored);
            break;
        }
    }
    return cache;
}

std::optional<std::string> BuildRun::step_input(const Instruction& shown,
                                                const Instruction& planned,
                                                const StageState& state) {
    if (planned.get_if<Instruction::Onbuild>() != nullptr) {
        // A stored image would carry the trigger, and buildah from would run it.
        return std::nullopt;
    }
    Sha256 input;
    input.field(summary_text(shown));
    for (const auto& [name, value] : state.scope.variables()) {
        input.field(name).field(value);
    }
    const auto context_files = [&](const std::vector<std::string>& sources,
                                   const IgnoreRules& rules) -> bool {
        auto digest = context_digest(options_.context, sources, rules);
        if (!digest) {
            cache_warning("reading the context", digest.error());
            return false;
        }
        input.field(*digest);
        return true;
    };
    if (const auto* copy = planned.get_if<Instruction::Copy>()) {
        if (copy->value.from) {
            const auto identity = source_identity(*copy->value.from);
            if (!identity) {
                return std::nullopt;
            }
            input.field(*identity);
        } else if (!ignore_rules_ ||
                   !context_files(shown.get_if<Instruction::Copy>()->value.sources,
                                  ignore_rules_->with(copy->value.exclude))) {
            return std::nullopt;
        }
    } else if (planned.get_if<Instruction::Add>() != nullptr) {
        const auto& sources = shown.get_if<Instruction::Add>()->value.sources;
        if (!ignore_rules_ || std::ranges::any_of(sources, buildah::is_url) ||
            !context_files(sources, *ignore_rules_)) {
            return std::nullopt;
        }
    } else if (const auto* run = planned.get_if<Instruction::Run>()) {
        const auto& written_mounts = shown.get_if<Instruction::Run>()->value.mounts;
        for (std::size_t index = 0; index < run->value.mounts.size(); ++index) {
            const std::optional<std::string>* from = nullptr;
            std::optional<std::string> context_source;
            std::visit(Overloaded{
                           [&](const RunMount::Bind& bind) {
                               from = &bind.from;
                               const auto& written =
                                   std::get<RunMount::Bind>(written_mounts.at(index).kind);
                               context_source = written.source.value_or(".");
                           },
                           [&](const RunMount::Cache& cache) { from = &cache.from; },
                           [](const auto&) {},
                       },
                       run->value.mounts[index].kind);
            if (from != nullptr && *from) {
                const auto identity = source_identity(**from);
                if (!identity) {
                    return std::nullopt;
                }
                input.field(*identity);
            } else if (context_source &&
                       !context_files({*context_source}, IgnoreRules::from_patterns({}))) {
                return std::nullopt;
            }
        }
    }
    return input.hex();
}

std::optional<std::string> BuildRun::source_identity(const std::string& source) {
    {
        const std::scoped_lock lock(mutex_);
        if (const auto found = source_keys_.find(source); found != source_keys_.end()) {
            return "stage " + found->second;
        }
        const auto is_source = [&](const StringMap& map) {
            return std::ranges::any_of(map,
                                       [&](const auto& entry) { return entry.second == source; });
        };
        // A stage of this build the cache could not follow.
        if (is_source(built_.images) || is_source(built_.containers)) {
            return std::nullopt;
        }
        if (const auto known = image_ids_.find(source); known != image_ids_.end()) {
            return known->second;
        }
    }
    auto inspected = executor_.execute(buildah::BuildahCommand::inspect_image(source));
    std::optional<std::string> identity;
    if (inspected && inspected->exit_code == 0) {
        const auto settings = nlohmann::json::parse(inspected->stdout_text, nullptr, false);
        if (settings.is_object() && settings.contains("FromImageID")) {
            identity = "image " + settings.value("FromImageID", std::string());
        }
    }
    const std::scoped_lock lock(mutex_);
    image_ids_.insert_or_assign(source, identity);
    return identity;
}

Result<bool> BuildRun::use_cached_stage(const BuildPlan& plan, const Stage& stage,
                                        std::size_t position, bool last, const StageCache& cache) {
    // Named first: an image removed since the build read the cache leaves the stage to run.
    // Later stages name an earlier one as this build's own image, as they would a committed one.
    const std::string name =
        last ? final_image_name() : intermediate_image_name(stage.identifier(), build_id_);
    if (auto tagged = executor_.execute_checked(buildah::BuildahCommand::tag(*cache.whole, name));
        !tagged) {
        if (tagged.error().is<BuildError::Cancelled>()) {
            return std::unexpected(std::move(tagged.error()));
        }
        cache_warning("taking a stage from the cache", tagged.error());
        return false;
    }
    StageState state = initial_state(plan, cache.settings, "");
    for (std::size_t index = 0; index < stage.instructions.size(); ++index) {
        if (auto done = run_instruction(stage.instructions[index], state, position, index, true);
            !done) {
            return std::unexpected(at_line(std::move(done.error()), stage.line_of(index)));
        }
    }
    log::debug(kBuilderLogTarget, "Stage {} comes whole from the cache: {}", stage.identifier(),
               *cache.whole);
    if (last) {
        const std::string key = stage_end_key(cache.keys.back(), options_.squash);
        if (cache_->named_first(key)) {
            // buildah shows an image's first name as its own ("FromImage"): the cache's name
            // goes behind the build's, taken off and given again.
            (void)executor_.execute(buildah::BuildahCommand::rmi(cache_image_name(key)));
            name_in_cache(*cache.whole, key);
        }
        final_cached_image_ = *cache.whole;
        final_image_ = *cache.whole;
        final_name_ = name;
    } else {
        const std::scoped_lock lock(mutex_);
        built_.record_image(stage, name);
        source_keys_.insert_or_assign(name, stage_end_key(cache.keys.back(), false));
    }
    send_event(options_.event_sender, StageComplete{.index = position});
    return true;
}

Result<void> BuildRun::store_before(const Instruction& next, std::size_t index, StageState& state) {
    if (!state.changed || index == 0 || index > state.keys.size() || !reads_outside(next)) {
        return {};
    }
    if (auto applied = apply_pending(state); !applied) {
        return applied;
    }
    const std::string& key = state.keys[index - 1];
    auto committed = commit_unnamed(state.translation.container);
    if (!committed) {
        cache_warning("storing a step", committed.error());
        return {};
    }
    const std::string& image = *committed;
    // Going on in a container made from the stored image keeps each stored layer to its own
    // changes.
    auto container = create_container(image);
    if (!container) {
        cache_warning("storing a step", container.error());
        return {};
    }
    remove_container(state.translation.container);
    state.translation.container = std::move(*container);
    state.rootfs.reset();
    state.changed = false;
    state.from_cache = true;
    name_in_cache(image, key);
    return {};
}

Result<std::string> BuildRun::create_from_stored(const Stage& stage, const std::string& image) {
    // Made from the cache's name, the container would hand that name to the final image's
    // history ("FROM localhost/kelvo-cache:…"); this build's own name for the stage goes with
    // the build's other temporary names.
    const std::string name = intermediate_image_name(stage.identifier(), build_id_);
    if (auto tagged = executor_.execute_checked(buildah::BuildahCommand::tag(image, name));
        !tagged) {
        return std::unexpected(std::move(tagged.error()));
    }
    {
        const std::scoped_lock lock(mutex_);
        temporary_names_.push_back(name);
    }
    return create_container(name);
}

void BuildRun::name_in_cache(const std::string& image, const std::string& key) {
    if (auto tagged =
            executor_.execute_checked(buildah::BuildahCommand::tag(image, cache_image_name(key)));
        !tagged) {
        cache_warning("naming a stored step", tagged.error());
    }
}

void BuildRun::cache_warning(const std::string& what, const BuildError& error) {
    warn(fmt::format("cache: {} failed, the build goes on without it: {}", what,
                     platform::trim_white_space(error.message())));
}

}  // namespace kelvo::builder
