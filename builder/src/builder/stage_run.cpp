// Running the stages of a build, each in its own working container.

#include <algorithm>
#include <future>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <nlohmann/json.hpp>

#include "base_image.hpp"
#include "build_run.hpp"
#include "expansion_line.hpp"
#include "image_names.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"
#include "kelvo/builder/dockerfile/written_form.hpp"
#include "log_target.hpp"
#include "mount_points.hpp"
#include "planned_instruction.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

// What every builder puts in an image whose base sets no PATH.
constexpr std::string_view kDefaultPath =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The last line that is not blank: buildah from prints the output of the base image's ONBUILD
// triggers before the container's name.
std::string last_line(std::string_view text) {
    // Trimming first keeps a trailing newline from leaving an empty last line. When there is no
    // newline, the whole trimmed text is returned.
    std::string_view rest = platform::trim_white_space(text);
    const auto newline = rest.rfind('\n');
    return std::string(platform::trim_white_space(
        newline == std::string_view::npos ? rest : rest.substr(newline + 1)));
}

std::vector<std::string> strings_at(const nlohmann::json& document,
                                    const nlohmann::json::json_pointer& pointer) {
    std::vector<std::string> values;
    // A missing pointer or a value that is not an array gives an empty list. Non-string entries in
    // the array are skipped.
    if (!document.contains(pointer) || !document.at(pointer).is_array()) {
        return values;
    }
    for (const auto& value : document.at(pointer)) {
        if (value.is_string()) {
            values.push_back(value.get<std::string>());
        }
    }
    return values;
}

bool is_run(const buildah::BuildahCommand& command) {
    // Only the first argument, the buildah subcommand, is checked.
    return !command.args.empty() && command.args[0] == "run";
}

bool is_copy(const buildah::BuildahCommand& command) {
    // `add` counts as a copy both here and in directory_made, so its settings can wait and its
    // directories are recorded.
    return !command.args.empty() && (command.args[0] == "copy" || command.args[0] == "add");
}

// The directory a `buildah copy` or `add` makes (with those above it) as WORKDIR would: owned
// by root, so not with --chown. The destination's parent, or the destination itself when it
// names a directory.
std::optional<std::string> directory_made(const buildah::BuildahCommand& command,
                                          const std::string& workdir) {
    const std::vector<std::string>& args = command.args;
    // With fewer than two arguments there is no destination. A `--chown` anywhere in the arguments
    // makes the directory belong to that user, so nothing is recorded as made by root.
    if (args.size() < 2 || !is_copy(command) || std::ranges::find(args, "--chown") != args.end()) {
        return std::nullopt;
    }
    const std::string& destination = args.back();
    const std::string joined = join_workdir(workdir, destination);
    // A trailing '/', "." or "/." names a directory, so the joined path itself is the result.
    // Otherwise the last part is a file name: if the joined path is /app/conf/a.txt, the result is
    // /app/conf.
    if (destination.ends_with('/') || destination == "." || destination.ends_with("/.")) {
        return joined;
    }
    return std::filesystem::path(joined).parent_path().string();
}

bool sets_path(const nlohmann::json& settings) {
    // Only the OCI config's Env list is checked, for any entry that starts with "PATH=".
    return std::ranges::any_of(
        strings_at(settings, nlohmann::json::json_pointer("/OCIv1/config/Env")),
        [](const std::string& entry) { return entry.starts_with("PATH="); });
}

// The part of buildah's copy error that names what .dockerignore filtered out.
std::optional<std::string> ignored_source(const std::string& stderr_text,
                                          const std::filesystem::path& context) {
    // Returns nullopt when the error is not about ignored files. When it is but no glob is quoted,
    // an empty string is still returned, so the caller still reports FileIgnored.
    if (stderr_text.find("filtered out using") == std::string::npos) {
        return std::nullopt;
    }
    constexpr std::string_view kGlob = "no items matching glob \"";
    const auto start = stderr_text.find(kGlob);
    if (start == std::string::npos) {
        return std::string();
    }
    const auto begin = start + kGlob.size();
    // When there is no closing quote, `end` is npos and substr takes the rest of the text.
    const auto end = stderr_text.find('"', begin);
    const std::filesystem::path source(stderr_text.substr(begin, end - begin));
    // Shown relative to the build context when possible. lexically_relative gives an empty path
    // when the two paths cannot be related, and then the path as buildah printed it is used.
    const std::filesystem::path relative = source.lexically_relative(context);
    return relative.empty() ? source.string() : relative.string();
}

bool writes_docker_only_setting(const Instruction& instruction) {
    // These three settings exist only in the Docker image format. run_commands warns about them
    // when another format is chosen.
    return instruction.get_if<Instruction::Healthcheck>() != nullptr ||
           instruction.get_if<Instruction::Shell>() != nullptr ||
           instruction.get_if<Instruction::Onbuild>() != nullptr;
}

std::string_view keyword(const Instruction& instruction) {
    if (instruction.get_if<Instruction::Healthcheck>() != nullptr) {
        return "HEALTHCHECK";
    }
    if (instruction.get_if<Instruction::Shell>() != nullptr) {
        return "SHELL";
    }
    // Anything else is ONBUILD, because the only caller asks just after writes_docker_only_setting
    // returned true.
    return "ONBUILD";
}

}  // namespace

std::string written_base(const Stage& stage) {
    // The FROM text as written is used when it was kept; otherwise the parsed reference is printed
    // back.
    return stage.base_text.empty() ? stage.base_image.to_string() : stage.base_text;
}

bool without_triggers(const nlohmann::json& settings) {
    const nlohmann::json::json_pointer triggers("/Docker/config/OnBuild");
    // Settings that are not an object, such as the discarded value from a failed non-throwing
    // parse, count as having triggers. A missing, null or empty OnBuild counts as none.
    return settings.is_object() && (!settings.contains(triggers) || settings.at(triggers).empty());
}

Result<void> BuildRun::run_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                                 bool last) {
    send_event(
        options_.event_sender,
        StageStarted{.index = position, .name = stage.name, .base_image = written_base(stage)});
    prefetch_.started(position);
    // An error resolving the base is tagged with the stage's FROM line.
    auto base = stage_base(plan, stage);
    if (!base) {
        return std::unexpected(at_line(std::move(base.error()), stage.line));
    }
    std::optional<StageCache> cache =
        cache_ ? plan_stage_cache(plan, stage, *base, last) : std::nullopt;
    const std::size_t count = stage.instructions.size();
    // On a whole-stage hit, use_cached_stage either finishes the stage (true) or declines (false),
    // and then the stage runs normally below.
    if (cache && cache->whole) {
        auto used = use_cached_stage(plan, stage, position, last, *cache);
        if (!used) {
            return std::unexpected(std::move(used.error()));
        }
        if (*used) {
            return {};
        }
    }
    // On a partial hit, the container starts from the stored image of the last cached step instead
    // of from the base.
    bool from_cache = cache && cache->hit;
    // Without the cache, nothing has read the base yet: its settings are read from the image
    // while its container is made (one job keeps to one buildah at a time).
    std::future<void> settings_read;
    // With the cache on, the settings come from the cache plan. With one job, nothing runs
    // alongside. The task captures `base` by reference and is joined below, before `base` goes out
    // of scope.
    if (!cache_ && jobs() > 1) {
        settings_read =
            std::async(std::launch::async, [this, &base] { read_image_settings(*base); });
    }
    auto container =
        from_cache ? create_from_stored(stage, cache->hit_image) : stage_container(position, *base);
    // Joined before base_settings runs, so the settings that read_image_settings stored can be
    // found there.
    if (settings_read.valid()) {
        settings_read.get();
    }
    // Cancellation is passed on. Any other failure to start from the stored image makes the stage
    // start from its base, and dropping the hit makes every step run.
    if (from_cache && !container && !container.error().is<BuildError::Cancelled>()) {
        // Removed since the build read the cache: the stage runs from its base.
        cache_warning("starting from a stored step", container.error());
        cache->hit.reset();
        from_cache = false;
        container = stage_container(position, *base);
    }
    if (!container) {
        return std::unexpected(at_line(std::move(container.error()), stage.line));
    }
    log::debug(kBuilderLogTarget, "Created container {} for stage {} ({}: {})", *container,
               stage.identifier(), from_cache ? "cache image" : "base",
               from_cache ? cache->hit_image : *base);
    // With a cache plan, its settings are used even when the container came from the base.
    Result<nlohmann::json> settings =
        cache ? Result<nlohmann::json>(cache->settings) : base_settings(*container, *base);
    if (!settings) {
        return std::unexpected(std::move(settings.error()));
    }
    // Only a stage started from its base pulls that base, so only then are later stages with the
    // same base given containers ahead of time.
    if (!from_cache) {
        prefetch_later_stages(plan, position, *base);
    }
    // Caching is on but no plan exists yet. With the settings now known, planning is tried again,
    // and clearing `whole` and `hit` makes every step run while its keys are still recorded.
    if (cache_ && !cache) {
        // The base was pulled just now: this build's results are stored for the next one.
        cache = plan_stage_cache(plan, stage, *base, last, &*settings);
        if (cache) {
            cache->whole.reset();
            cache->hit.reset();
        }
    }
    // The default PATH setting is queued only when the container came from the base, not from a
    // stored image.
    StageState state = start_stage(plan, *container, *settings, !from_cache);
    if (cache) {
        state.keys = cache->keys;
        state.from_cache = from_cache;
    }
    for (std::size_t index = 0; index < count; ++index) {
        // `hit` is the index of the last cached step. Steps up to and including it are only
        // replayed into the state by run_instruction, without running commands.
        const bool cached = from_cache && index <= *cache->hit;
        // Before each step that runs, except the first, store_before is given the chance to store
        // the container's state under the cache.
        if (!cached && index > 0 && cache_) {
            if (auto stored = store_before(stage.instructions[index], index, state); !stored) {
                return std::unexpected(at_line(std::move(stored.error()), stage.line_of(index)));
            }
        }
        if (auto done = run_instruction(stage.instructions[index], state, position, index, cached);
            !done) {
            return std::unexpected(at_line(std::move(done.error()), stage.line_of(index)));
        }
    }
    // When nothing will commit this container, only a later COPY --from reads it. Queued settings
    // and VOLUME steps are dropped, and only the queued directories still reach the container.
    if (!committed_at_end(plan, position, last, end_key(stage, last, state), state)) {
        // Only a later COPY --from reads this container: of what is held back, it needs only
        // the directories.
        state.pending.drop_settings();
        state.volumes.clear();
    }
    if (auto finished = finish_stage(state); !finished) {
        return finished;
    }
    // When the last stage came from the cache, the final base is the one recorded in the cache
    // plan.
    if (last && state.from_cache && cache) {
        final_base_ = {cache->base_name, cache->base_digest};
    }
    if (auto ended = end_stage(plan, stage, position, last, state); !ended) {
        return ended;
    }
    send_event(options_.event_sender, StageComplete{.index = position});
    return {};
}

Result<void> BuildRun::end_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                                 bool last, StageState& state) {
    const std::string container_name = state.translation.container;
    const std::optional<std::string> key = end_key(stage, last, state);
    // The last stage becomes the final image; an earlier one leaves an image for a later FROM
    // or mount, and its container for a later COPY --from, which reads it without a commit.
    if (last) {
        // The last stage's container and key are kept for the final commit, and nothing is removed
        // here.
        final_container_ = container_name;
        final_key_ = key;
        return {};
    }
    // `at` throws when the plan has fewer outputs than stages.
    const StageOutputs outputs = plan.outputs.at(position);
    if (outputs.image) {
        const std::string image = intermediate_image_name(stage.identifier(), build_id_);
        auto committed = commit(container_name, image);
        if (!committed) {
            return std::unexpected(std::move(committed.error()));
        }
        if (key) {
            name_in_cache(*committed, *key);
        }
        // The lock covers built_ and source_keys_, which other stages read while running
        // alongside, for example through built_now.
        const std::scoped_lock lock(mutex_);
        built_.record_image(stage, image);
        if (key) {
            source_keys_.insert_or_assign(image, *key);
        }
    } else if (outputs.container && key && state.changed) {
        if (auto stored = commit_unnamed(container_name)) {
            name_in_cache(*stored, *key);
        } else {
            cache_warning("storing a stage", stored.error());
        }
    }
    // A container that a later COPY --from reads is kept and recorded under the mutex; every other
    // container is removed now.
    if (outputs.container) {
        const std::scoped_lock lock(mutex_);
        built_.record_container(stage, container_name);
        kept_containers_.insert_or_assign(position, container_name);
        if (key) {
            source_keys_.insert_or_assign(container_name, *key);
        }
    } else {
        remove_container(container_name);
    }
    return {};
}

std::optional<std::string> BuildRun::end_key(const Stage& stage, bool last,
                                             const StageState& state) const {
    const std::size_t count = stage.instructions.size();
    // A key exists only when every step got one, and a stage with no steps has none. Squashing
    // changes the key of the last stage.
    if (state.keys.size() != count || count == 0) {
        return std::nullopt;
    }
    return stage_end_key(state.keys.back(), last && options_.squash);
}

bool BuildRun::committed_at_end(const BuildPlan& plan, std::size_t position, bool last,
                                const std::optional<std::string>& key, const StageState& state) {
    const StageOutputs& outputs = plan.outputs.at(position);
    // True in exactly the cases where end_stage commits something: the last stage, an image
    // output, or a changed container with a key.
    return last || outputs.image || (outputs.container && key && state.changed);
}

Result<std::string> BuildRun::stage_base(const BuildPlan& plan, const Stage& stage) const {
    // ARGs are expanded from the global scope first. built_now gives the stages built so far, so a
    // FROM naming one of them can resolve.
    auto base_ref = expanded_base(stage, plan.globals);
    if (!base_ref) {
        return std::unexpected(std::move(base_ref.error()));
    }
    return resolve_base_image(*base_ref, built_now(), options_.default_registry);
}

Result<std::string> BuildRun::create_container(const std::string& image) {
    auto created = executor_.execute_checked(buildah::BuildahCommand::from(image));
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    // buildah from may print ONBUILD output before the name, and last_line keeps only the name.
    // The name is recorded under the mutex because stages may create containers at the same time.
    std::string container = last_line(created->stdout_text);
    const std::scoped_lock lock(mutex_);
    containers_.push_back(container);
    return container;
}

Result<std::string> BuildRun::stage_container(std::size_t position, const std::string& base) {
    // A container that was made ahead of time for this position is used first.
    if (auto made = prefetch_.take(position)) {
        return std::move(*made);
    }
    return create_container(base);
}

void BuildRun::prefetch_later_stages(const BuildPlan& plan, std::size_t position,
                                     const std::string& base) {
    // One job keeps to one buildah at a time.
    if (jobs() < 2) {
        return;
    }
    // Later stages whose FROM may name a stage are skipped, because their base is not known before
    // that stage runs. A later base that fails to resolve is skipped quietly here; that stage
    // reports the error when it runs.
    for (std::size_t later = position + 1; later < plan.stages.size(); ++later) {
        if (plan.based_on_stage.at(later)) {
            continue;
        }
        if (auto other = stage_base(plan, plan.stages[later]); other && *other == base) {
            prefetch_.request(later, base);
        }
    }
}

void BuildRun::read_image_settings(const std::string& base) {
    {
        const std::scoped_lock lock(mutex_);
        // "scratch" has no image to inspect. The lock is released before the inspect, so other
        // stages are not held up while it runs.
        if (base == "scratch" || base_settings_.contains(base)) {
            return;
        }
    }
    // Not in storage yet, or with ONBUILD triggers, which buildah from runs: the container
    // tells.
    auto inspected = executor_.execute(buildah::BuildahCommand::inspect_image(base));
    // Failures are left alone here, and base_settings then inspects the container instead.
    if (!inspected || inspected->exit_code != 0) {
        return;
    }
    auto settings = nlohmann::json::parse(inspected->stdout_text, nullptr, false);
    if (!without_triggers(settings)) {
        return;
    }
    const std::scoped_lock lock(mutex_);
    // try_emplace keeps any value another thread stored first.
    base_settings_.try_emplace(base, std::move(settings));
}

Result<nlohmann::json> BuildRun::base_settings(const std::string& container,
                                               const std::string& base) {
    // Stages from the same base start with the same settings: one inspect serves them all.
    {
        const std::scoped_lock lock(mutex_);
        // A copy of the stored settings is returned, so each stage's changes stay its own.
        if (const auto known = base_settings_.find(base); known != base_settings_.end()) {
            return known->second;
        }
    }
    auto inspected =
        executor_.execute_checked(buildah::BuildahCommand::inspect_container(container));
    if (!inspected) {
        return std::unexpected(std::move(inspected.error()));
    }
    // The parse does not throw: bad JSON becomes a discarded value, which is stored and returned
    // as it is.
    auto settings = nlohmann::json::parse(inspected->stdout_text, nullptr, false);
    const std::scoped_lock lock(mutex_);
    base_settings_.insert_or_assign(base, settings);
    return settings;
}

BuildRun::StageState BuildRun::initial_state(const BuildPlan& plan, const nlohmann::json& settings,
                                             const std::string& container) const {
    using Pointer = nlohmann::json::json_pointer;
    const std::vector<std::string> env = strings_at(settings, Pointer("/OCIv1/config/Env"));
    std::vector<std::string> shell = strings_at(settings, Pointer("/Docker/config/Shell"));
    const Pointer workdir_pointer("/OCIv1/config/WorkingDir");
    // A missing or empty working directory counts as "/".
    std::string workdir = "/";
    if (settings.contains(workdir_pointer) && settings.at(workdir_pointer).is_string() &&
        !settings.at(workdir_pointer).get<std::string>().empty()) {
        workdir = settings.at(workdir_pointer).get<std::string>();
    }
    StageState state{
        .scope = StageScope(plan.globals, options_.build_args, env, plan.globals_in_every_stage),
        .translation = {.container = container,
                        .context = options_.context,
                        .shell = shell.empty() ? buildah::kDefaultShell : std::move(shell),
                        .ignore_file = plan.ignore_file,
                        .scratch = scratch_.path()},
        .workdir = std::move(workdir),
    };
    // When the base's Env has no PATH, the stage's own variables get the default, so its RUN steps
    // see it.
    if (!state.scope.has_env("PATH")) {
        state.scope.set_env({{"PATH", std::string(kDefaultPath)}});
    }
    return state;
}

BuildRun::StageState BuildRun::start_stage(const BuildPlan& plan, const std::string& container,
                                           const nlohmann::json& settings, bool from_base) const {
    StageState state = initial_state(plan, settings, container);
    // A cache image has it already: it was stored from a container that got it here.
    if (!sets_path(settings) && from_base) {
        (void)state.pending.add(buildah::BuildahCommand::config(
            container, "--env", "PATH=" + std::string(kDefaultPath)));
    }
    return state;
}

Result<void> BuildRun::run_instruction(const Instruction& instruction, StageState& state,
                                       std::size_t position, std::size_t index, bool cached) {
    // Variables and built stages are read once, so the text shown and the commands run use the
    // same values.
    const StringMap variables = state.scope.variables();
    const BuiltStages built = built_now();
    const PlanInputs inputs{.variables = variables,
                            .built = built,
                            .context = options_.context,
                            .workdir = state.workdir};
    {
        // The step shows with its values substituted; as written when they cannot be.
        PlanInputs substitute_only = inputs;
        substitute_only.substitute_only = true;
        // ARG steps are not planned here and are shown as written. Any other step falls back to
        // its written form when substitution fails.
        const auto shown = instruction.get_if<Instruction::Arg>() == nullptr
                               ? plan_instruction(instruction, substitute_only)
                               : Result<Instruction>(instruction);
        send_event(options_.event_sender,
                   InstructionStarted{.stage = position,
                                      .index = index,
                                      .instruction = summary_text(instruction),
                                      .text = written_form(shown ? *shown : instruction)});
    }
    if (instruction.get_if<Instruction::Arg>() != nullptr) {
        if (auto declared = advance(state, instruction); !declared) {
            return declared;
        }
    } else {
        auto planned = plan_instruction(instruction, inputs);
        if (!planned) {
            return std::unexpected(std::move(planned.error()));
        }
        // Cached steps and VOLUME run no commands here, since VOLUME waits for finish_stage. Both
        // still advance the state, so later steps see their effects.
        if (!cached && planned->get_if<Instruction::Volume>() == nullptr) {
            if (auto ran = run_commands(*planned, state); !ran) {
                return ran;
            }
            // Settings only extend the key: a store is worth its commit after files changed.
            state.changed = state.changed || planned->get_if<Instruction::Run>() != nullptr ||
                            planned->get_if<Instruction::Copy>() != nullptr ||
                            planned->get_if<Instruction::Add>() != nullptr;
        }
        (void)advance(state, *planned);
    }
    send_event(options_.event_sender,
               InstructionComplete{.stage = position, .index = index, .cached = cached});
    return {};
}

Result<void> BuildRun::advance(StageState& state, const Instruction& planned) {
    // An ARG's declaration error is returned to the caller, where other steps always succeed.
    if (const auto* arg = planned.get_if<Instruction::Arg>()) {
        return state.scope.declare(arg->value);
    }
    if (planned.get_if<Instruction::Volume>() != nullptr) {
        // VOLUME steps are held in `volumes` and run by finish_stage after the last step, unless
        // run_stage drops them first.
        state.volumes.push_back(planned);
    } else if (const auto* env = planned.get_if<Instruction::Env>()) {
        state.scope.set_env(env->value.vars);
    } else if (const auto* workdir = planned.get_if<Instruction::Workdir>()) {
        state.workdir = workdir->value;
    } else if (const auto* shell = planned.get_if<Instruction::Shell>()) {
        state.translation.shell = shell->value;
    }
    return {};
}

Result<void> BuildRun::run_commands(const Instruction& planned, StageState& state) {
    if (const auto* workdir = planned.get_if<Instruction::Workdir>()) {
        // The WORKDIR directory is queued and made by the next flush of pending work.
        state.pending.add_workdir(workdir->value);
    }
    // This only warns; the step is still translated and run.
    if (writes_docker_only_setting(planned) && options_.format != "docker") {
        warn(
            fmt::format("{} is not supported for OCI image format and will be ignored. Must use "
                        "`docker` format",
                        keyword(planned)));
    }
    if (const auto* healthcheck = planned.get_if<Instruction::Healthcheck>()) {
        const auto* check = std::get_if<HealthcheckInstruction::Check>(&healthcheck->value.kind);
        if (check != nullptr && check->start_interval) {
            warn("HEALTHCHECK --start-interval is not supported by buildah and will be ignored");
        }
    }
    const std::vector<HeredocFile>* heredocs = nullptr;
    // Taken only when heredocs or an ignore file are written into the shared scratch directory. It
    // is held until the function returns, so no other stage rewrites those files while this step's
    // commands read them.
    std::unique_lock<std::mutex> scratch_lock(scratch_mutex_, std::defer_lock);
    if (const auto* copy = planned.get_if<Instruction::Copy>()) {
        heredocs = &copy->value.heredocs;
    } else if (const auto* add = planned.get_if<Instruction::Add>()) {
        heredocs = &add->value.heredocs;
    }
    if (heredocs != nullptr && !heredocs->empty()) {
        scratch_lock.lock();
        if (auto written = scratch_.write_heredocs(*heredocs); !written) {
            return written;
        }
    }
    // A copy, so this step's run environment and ignore file do not carry over into the stage's
    // state.
    buildah::TranslationContext translation = state.translation;
    translation.run_env = state.scope.run_env();
    if (const auto* copy = planned.get_if<Instruction::Copy>();
        copy && !copy->value.exclude.empty()) {
        // Rejected before anything is written or run.
        if (copy->value.from) {
            return std::unexpected(BuildError::InvalidInstruction{
                .instruction = "COPY", .reason = "--exclude is not supported with --from"});
        }
        if (!scratch_lock.owns_lock()) {
            scratch_lock.lock();
        }
        // The exclude patterns are written, together with the stage's ignore file, into a file
        // that only this step uses.
        auto ignore = scratch_.write_ignore_file(translation.ignore_file, copy->value.exclude);
        if (!ignore) {
            return std::unexpected(std::move(ignore.error()));
        }
        translation.ignore_file = std::move(*ignore);
    }
    auto commands = buildah::translate(planned, translation);
    if (!commands) {
        return std::unexpected(std::move(commands.error()));
    }
    std::optional<CreatedMountPoints> mount_points;
    if (const auto* run = planned.get_if<Instruction::Run>(); run && !run->value.mounts.empty()) {
        // Mount points are made inside the container's root only when it can be mounted; otherwise
        // none are made.
        if (const auto rootfs = container_root(state)) {
            mount_points.emplace(*rootfs, run->value);
        }
    }
    for (const buildah::BuildahCommand& command : *commands) {
        // Any command with "config" among its arguments changes settings and is queued. When the
        // queue refuses it, the queued work is applied first and the command is queued again.
        if (std::ranges::find(command.args, "config") != command.args.end()) {
            if (state.pending.add(command)) {
                continue;
            }
            if (auto applied = apply_pending(state); !applied) {
                return applied;
            }
            (void)state.pending.add(command);
            continue;
        }
        if (const auto made = directory_made(command, state.workdir)) {
            state.pending.made_by_copy(*made);
        }
        // A copy (whose destination is absolute) reads no setting, and a run only those it can
        // be given as options: the settings wait for the next ones, or for what commits the
        // container, and reach buildah in one call. Only the directories are made now. Settings
        // that leave a history entry (ENV) go first, so that the history keeps the file's order.
        buildah::BuildahCommand ready = command;
        const bool can_wait =
            (is_copy(command) || is_run(command)) && !state.pending.writes_history();
        // When the step can wait, only the queued directories are made. Otherwise every queued
        // setting is applied first.
        if (auto applied = can_wait ? make_directories(state) : apply_pending(state); !applied) {
            return applied;
        }
        if (is_run(command)) {
            const std::vector<std::string> options = state.pending.run_options();
            // Queued settings that can be given as run options go right after "run", so the step
            // sees them without a config call.
            ready.args.insert(ready.args.begin() + 1, options.begin(), options.end());
        }
        auto output = executor_.execute_streaming(ready, options_.event_sender);
        if (!output) {
            return std::unexpected(std::move(output.error()));
        }
        if (output->exit_code != 0) {
            // On failure the container is removed. Stderr naming filtered-out sources becomes
            // FileIgnored; any other failure reports the command, its exit code and its stderr.
            remove_container(state.translation.container);
            if (auto ignored = ignored_source(output->stderr_text, options_.context)) {
                return std::unexpected(BuildError::FileIgnored{*ignored});
            }
            return std::unexpected(BuildError::BuildahExecution{
                .command = command.to_command_string(),
                .exit_code = output->exit_code,
                .stderr_text = std::move(output->stderr_text),
            });
        }
    }
    if (mount_points) {
        // Reached only after every command succeeded.
        mount_points->remove();
    }
    return {};
}

std::optional<std::filesystem::path> BuildRun::container_root(StageState& state) {
    // Mounting is tried once per stage. A failure is kept as an empty path, so it is not tried
    // again.
    if (!state.rootfs) {
        // Only where buildah can mount the container here (as root); elsewhere the mount
        // points stay.
        auto mounted =
            executor_.execute(buildah::BuildahCommand::mount(state.translation.container));
        state.rootfs = mounted && mounted->exit_code == 0
                           ? std::filesystem::path(last_line(mounted->stdout_text))
                           : std::filesystem::path();
    }
    return state.rootfs->empty() ? std::nullopt : std::optional(*state.rootfs);
}

Result<void> BuildRun::finish_stage(StageState& state) {
    // VOLUME steps run here, after every other step, and then everything still queued is applied,
    // so it all reaches the container before a commit.
    for (const Instruction& volume : state.volumes) {
        if (auto ran = run_commands(volume, state); !ran) {
            return ran;
        }
    }
    return apply_pending(state);
}

Result<void> BuildRun::apply_pending(StageState& state) {
    return execute_all(
        state.pending.take(state.translation.container, buildah::empty_directory(scratch_.path())));
}

Result<void> BuildRun::make_directories(StageState& state) {
    return execute_all(state.pending.take_directories(state.translation.container,
                                                      buildah::empty_directory(scratch_.path())));
}

Result<void> BuildRun::execute_all(const std::vector<buildah::BuildahCommand>& commands) {
    // Stops at the first failure; commands that already ran stay applied.
    for (const buildah::BuildahCommand& command : commands) {
        if (auto applied = executor_.execute_checked(command); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
    }
    return {};
}

void BuildRun::warn(std::string text) {
    // Written to the log and also sent to the event sender as a stderr output line.
    log::warn(kBuilderLogTarget, "{}", text);
    send_event(options_.event_sender, Output{.line = "[Warning] " + text, .is_stderr = true});
}

}  // namespace kelvo::builder
