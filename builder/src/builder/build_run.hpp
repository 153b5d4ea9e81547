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
#include <vector>

#include "build_scratch.hpp"
#include "built_stages.hpp"
#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/buildah/translate.hpp"
#include "kelvo/builder/image_builder.hpp"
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
    GlobalArgs globals;
    // KImagefile top-level arguments reach every stage without being declared there.
    bool globals_in_every_stage = false;
    // The ignore file COPY and ADD honour, when the context has one.
    std::optional<std::filesystem::path> ignore_file;
};

// The FROM image as the build file writes it.
std::string written_base(const Stage& stage);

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
    };

    Result<void> run_stages(const BuildPlan& plan);
    Result<void> run_stage(const BuildPlan& plan, const Stage& stage, std::size_t position,
                           bool last);
    // What the stages run so far left behind, as this moment sees it.
    BuiltStages built_now() const;
    struct CreatedContainer {
        std::string name;
        std::string base;  // the image it was made from, as buildah was given it
    };

    Result<CreatedContainer> create_container(const BuildPlan& plan, const Stage& stage);
    Result<StageState> start_stage(const BuildPlan& plan, const std::string& container,
                                   const std::string& base);
    // The container's settings from `buildah inspect`, read once per base image.
    Result<nlohmann::json> base_settings(const std::string& container, const std::string& base);
    Result<void> run_instruction(const Instruction& instruction, StageState& state,
                                 std::size_t position, std::size_t index);
    Result<void> run_commands(const Instruction& planned, StageState& state);
    Result<void> finish_stage(StageState& state);
    std::optional<std::filesystem::path> container_root(StageState& state);
    void warn(std::string text);
    Result<std::string> commit_final();
    Result<void> apply_tags(const std::string& image_id);

    Result<std::string> commit(const std::string& container, const std::string& image, bool squash);
    void remove_container(std::string container);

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
    // The final image once committed, and the name it was committed under.
    std::optional<std::string> final_image_;
    std::string final_name_;
};

}  // namespace kelvo::builder
