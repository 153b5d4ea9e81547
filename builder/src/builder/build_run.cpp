// The stages of a build, then the final image; removing what the build made on the way.

#include "build_run.hpp"

#include <algorithm>
#include <kelvo/platform/unicode_text.hpp>
#include <ranges>
#include <set>

namespace kelvo::builder {

Result<std::string> BuildRun::build_image(const BuildPlan& plan) {
    const std::span<const Stage> stages = plan.stages;
    BuildPlanned planned;
    for (const Stage& stage : stages) {
        planned.stages.push_back(PlannedStage{.name = stage.name,
                                              .base_image = written_base(stage),
                                              .instructions = stage.instructions.size()});
    }
    send_event(options_.event_sender, std::move(planned));
    for (std::size_t position = 0; position < stages.size(); ++position) {
        if (auto done = run_stage(plan, stages[position], position, position + 1 == stages.size());
            !done) {
            return std::unexpected(std::move(done.error()));
        }
    }
    auto image_id = commit_final();
    if (!image_id) {
        return image_id;
    }
    if (auto tagged = apply_tags(*image_id); !tagged) {
        return std::unexpected(std::move(tagged.error()));
    }
    return image_id;
}

Result<std::string> BuildRun::commit(const std::string& container, const std::string& image,
                                     bool squash) {
    auto committed = executor_.execute_checked(
        buildah::BuildahCommand::commit(container, image, options_.format, squash));
    if (!committed) {
        return std::unexpected(std::move(committed.error()));
    }
    return std::string(platform::trim_white_space(committed->stdout_text));
}

// By value: the caller's text may be the very element that is erased.
void BuildRun::remove_container(std::string container) {
    (void)cleanup_executor_.execute(buildah::BuildahCommand::rm(container));
    std::erase(containers_, container);
}

void BuildRun::remove_temporaries() {
    // Newest first; the images go after the containers, which may still use them.
    while (!containers_.empty()) {
        remove_container(containers_.back());
    }
    // A stage is recorded under its name and its index: each image goes once.
    const std::set<std::string> images(std::views::values(built_.images).begin(),
                                       std::views::values(built_.images).end());
    for (const std::string& image : images) {
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi(image));
    }
    built_ = {};
}

void BuildRun::remove_final_image() {
    if (final_image_) {
        // By id and forced: the tags applied so far go with it.
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi_force(*final_image_));
        final_image_.reset();
    }
}

}  // namespace kelvo::builder
