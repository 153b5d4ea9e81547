#pragma once
// One build's work in buildah: a working container per stage, the instructions run in it,
// intermediate and final commits, tags, push, and the removal of what the build made.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "build_scratch.hpp"
#include "built_stages.hpp"
#include "cache_images.hpp"
#include "container_prefetch.hpp"
#include "ignore_rules.hpp"
#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/buildah/translate.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "pending_config.hpp"
#include "stage_choice.hpp"
#include "stage_scope.hpp"

namespace kelvo::builder {

// How the build file's stages are to be read.
struct BuildPlan {
    const Dockerfile& dockerfile;
    std::span<const Stage> stages;
    // What each of `stages` leaves for the later ones, and the earlier ones it waits for.
    std::vector<StageOutputs> outputs;
    std::vector<std::vector<std::size_t>> dependencies;
    // Whether each stage's FROM may name an earlier one.
    std::vector<bool> based_on_stage;
    GlobalArgs globals;
    // KImagefile top-level arguments reach every stage without being declared there.
    bool globals_in_every_stage = false;
    // The ignore file COPY and ADD honour, when the context has one.
    std::optional<std::filesystem::path> ignore_file;
};

// The FROM image as the build file writes it.
std::string written_base(const Stage& stage);

// Whether an image's settings (`buildah inspect --type image`) are those a container made from
// it starts with: not when the image has ONBUILD triggers, which buildah from runs.
bool without_triggers(const nlohmann::json& settings);

class BuildRun {
  public:
    BuildRun(const buildah::BuildahExecutor& executor, BuildOptions& options, BuildScratch& scratch,
             std::string build_id)
        : executor_(stopped_by(executor, stop_.get_token())),
          cleanup_executor_(unstoppable(executor)),
          options_(options),
          scratch_(scratch),
          build_id_(std::move(build_id)),
          stop_link_(executor.stop, StopStages{stop_}) {}

    // Runs the stages, those that do not depend on each other at the same time (up to the
    // options' jobs), and commits the last one's container as the final image, named after
    // the first tag (or the time), then applies the other tags. A stage that fails stops the
    // others. Gives the image id.
    Result<std::string> build_image(const BuildPlan& plan);

    // Removes the containers still there (after `build_image`, the final one) and the
    // intermediate images; outcomes are ignored. Also the way out of a failure, so that a
    // failed build leaves nothing of its own behind but a final image already committed.
    void remove_temporaries();

    // Pushes every tag in order, credentials through a private auth file, each announced
    // and its output streamed as `Output` events.
    Result<void> push_tags();

    // The names the final image carries: the tags, or the name it was committed under.
    std::vector<std::string> image_names() const;

    // The image's size as buildah shows it; none when buildah cannot tell.
    std::optional<std::string> image_size(const std::string& image_id) const;

    // Removes the final image of a build that was stopped after committing it.
    void remove_final_image();

  private:
    // What one stage keeps while its instructions run.
    struct StageState {
        StageScope scope;
        buildah::TranslationContext translation;
        std::string workdir = "/";
        // Configured only at the stage's end, so that later steps keep what they put there.
        std::vector<Instruction> volumes{};
        // The container's root on the host once asked for; empty when it cannot be mounted.
        std::optional<std::filesystem::path> rootfs{};
        // The cache key after each instruction, up to the first that cannot be keyed.
        std::vector<std::string> keys{};
        // A RUN, COPY or ADD ran since the container was made or last stored in the cache.
        bool changed = false;
        // The container was made from a cache image rather than the stage's base.
        bool from_cache = false;
        // Given to buildah before anything else runs in the container.
        PendingConfig pending{};
    };

    // What the cache offers a stage before it runs.
    struct StageCache {
        nlohmann::json settings;
        std::vector<std::string> keys;
        // The image of the whole stage, when the cache holds it.
        std::optional<std::string> whole{};
        // The last instruction whose result the cache holds, and that image.
        std::optional<std::size_t> hit{};
        std::string hit_image{};
        // How the final image names its base: what a container made from the base records.
        std::string base_name{};
        std::string base_digest{};
    };

    Result<void> run_stages(const BuildPlan& plan);
    Result<void> run_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                           bool last);
    // What the stages run so far left behind, as this moment sees it.
    BuiltStages built_now() const;

    Result<std::string> stage_base(const BuildPlan& plan, const Stage& stage) const;
    Result<std::string> create_container(const std::string& image);
    // The stage's container from its base: the one made ahead, or a new one.
    Result<std::string> stage_container(std::size_t position, const std::string& base);
    // While this stage runs, containers for the later ones from the same base, which is in
    // storage now, are made ahead.
    void prefetch_later_stages(const BuildPlan& plan, std::size_t position,
                               const std::string& base);
    // How many stages run at once.
    std::size_t jobs() const;
    StageState initial_state(const BuildPlan& plan, const nlohmann::json& settings,
                             const std::string& container) const;
    StageState start_stage(const BuildPlan& plan, const std::string& container,
                           const nlohmann::json& settings, bool from_base) const;
    // Reads the base's settings from its image for `base_settings`, when it is in storage.
    void read_image_settings(const std::string& base);
    // The container's settings from `buildah inspect`, read once per base image.
    Result<nlohmann::json> base_settings(const std::string& container, const std::string& base);
    // Plans the instruction, sends its events and, unless its result comes from the cache,
    // runs it.
    Result<void> run_instruction(const Instruction& instruction, StageState& state,
                                 std::size_t position, std::size_t index, bool cached);
    // What an instruction changes in the stage's state once it has run.
    static Result<void> advance(StageState& state, const Instruction& planned);
    Result<void> run_commands(const Instruction& planned, StageState& state);
    // Gives buildah the configuration held back and makes the working directories.
    Result<void> apply_pending(StageState& state);
    // Makes the working directories held back; the settings stay held.
    Result<void> make_directories(StageState& state);
    Result<void> execute_all(const std::vector<buildah::BuildahCommand>& commands);
    Result<void> finish_stage(StageState& state);
    // The key the stage's end goes into the cache under; none when a step could not be keyed.
    std::optional<std::string> end_key(const Stage& stage, bool last,
                                       const StageState& state) const;
    // Whether the stage's container is committed at its end: as the final image, an image a
    // later stage names, or the cache's copy of a stage a COPY --from reads.
    static bool committed_at_end(const BuildPlan& plan, std::size_t position, bool last,
                                 const std::optional<std::string>& key, const StageState& state);
    Result<void> end_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                           bool last, StageState& state);

    // The cache: keys for every instruction of the stage and the furthest stored result;
    // none when the stage cannot use it (its base is not in storage yet, it has ONBUILD
    // triggers). With the settings of a container already made from the base, the base is
    // not looked at again.
    std::optional<StageCache> plan_stage_cache(const BuildPlan& plan, const Stage& stage,
                                               const std::string& base, bool last,
                                               const nlohmann::json* settings = nullptr);
    // What besides the key before it decides an instruction's result; none when nothing
    // outside the build file can tell (ADD from a URL, an image that is not there yet).
    std::optional<std::string> step_input(const Instruction& shown, const Instruction& planned,
                                          const StageState& state);
    // The content identity of a stage of this build (by the container or image the planned
    // instruction names) or of an image.
    std::optional<std::string> source_identity(const std::string& source);
    // A stage whose every instruction the cache holds: its events, and its image in place.
    // False when the image is no longer there: the stage runs then.
    Result<bool> use_cached_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                                  bool last, const StageCache& cache);
    // Before an instruction that reads something from outside the build file, the container
    // so far goes into the cache and the stage goes on in a new container made from it.
    Result<void> store_before(const Instruction& next, std::size_t index, StageState& state);
    // The key of a whole stage, apart from its last step's: a stage's end also applies its
    // volumes (and the last stage may be squashed), which a step in the middle must not find.
    static std::string stage_end_key(const std::string& last_step, bool squash);
    // A container made from a stored step's image, under a name of this build's own.
    Result<std::string> create_from_stored(const Stage& stage, const std::string& image);
    // Names `image` as the cache's result for `key`; a failure only warns.
    void name_in_cache(const std::string& image, const std::string& key);
    void cache_warning(const std::string& what, const BuildError& error);
    std::optional<std::filesystem::path> container_root(StageState& state);
    void warn(std::string text);
    Result<std::string> commit_final();
    // The first tag, or a name from the time.
    std::string final_image_name() const;
    // Reads the cache's index and the ignore rules its keys follow; a failure only warns.
    void open_cache(const BuildPlan& plan);
    Result<void> apply_tags(const std::string& image_id);

    // An intermediate image: never squashed.
    Result<std::string> commit(const std::string& container, const std::string& image);
    Result<std::string> commit_unnamed(const std::string& container);
    // The image id a commit printed.
    static Result<std::string> committed_id(Result<buildah::CommandOutput> committed);
    void remove_container(std::string container);
    // Removes, while the build goes on, the container a stage kept for the COPY --from of
    // later stages, once they have all run.
    void release_kept_container(std::size_t position);

    // Clean-up runs to its end also when the build was asked to stop.
    static buildah::BuildahExecutor unstoppable(buildah::BuildahExecutor executor) {
        executor.stop = {};
        return executor;
    }

    static buildah::BuildahExecutor stopped_by(buildah::BuildahExecutor executor,
                                               std::stop_token stop) {
        executor.stop = std::move(stop);
        return executor;
    }

    struct StopStages {
        std::stop_source& stop;
        void operator()() const { stop.request_stop(); }
    };

    // Stops the build's buildah commands: asked by the caller, or by a failed stage.
    std::stop_source stop_;
    const buildah::BuildahExecutor executor_;
    const buildah::BuildahExecutor cleanup_executor_;
    BuildOptions& options_;
    BuildScratch& scratch_;
    const std::string build_id_;
    std::stop_callback<StopStages> stop_link_;
    // Guards what stages running at the same time share: the built stages, the containers,
    // the base settings.
    mutable std::mutex mutex_;
    // Heredoc and ignore files live in one scratch directory: one instruction at a time uses it.
    std::mutex scratch_mutex_;
    BuiltStages built_;
    // Created and not removed yet, oldest first.
    std::vector<std::string> containers_;
    std::map<std::string, nlohmann::json> base_settings_;
    // The last stage's container, which becomes the final image.
    std::string final_container_;
    // The cache as the build found it; none when the build does not use it.
    std::optional<CacheIndex> cache_;
    // Read once: COPY and ADD keys follow it. None when it cannot be read (no COPY is keyed).
    std::optional<IgnoreRules> ignore_rules_;
    // The key of what each stage left, by the container or image later instructions name.
    StringMap source_keys_;
    // Names given to cache images for this build only, removed with the intermediate images.
    std::vector<std::string> temporary_names_;
    // Image ids of what instructions name by reference, once asked.
    std::map<std::string, std::optional<std::string>> image_ids_;
    // The last stage's key, under which the final image goes into the cache.
    std::optional<std::string> final_key_;
    // The final image when the cache holds the whole last stage.
    std::optional<std::string> final_cached_image_;
    // How the final image names its base, when its container was made from a cache image.
    std::optional<std::pair<std::string, std::string>> final_base_;
    // The final image once committed, and the name it was committed under.
    std::optional<std::string> final_image_;
    std::string final_name_;
    ContainerPrefetch prefetch_{
        [this](const std::string& image) { return create_container(image); }};
    // The containers stages keep for a later COPY --from, by the stage's position.
    std::map<std::size_t, std::string> kept_containers_;
    // Removals under way; last, so that they end before anything they use goes.
    std::vector<std::jthread> removals_;
};

}  // namespace kelvo::builder
