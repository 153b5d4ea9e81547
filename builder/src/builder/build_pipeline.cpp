// A whole build, from the build source to the committed, tagged and pushed image.

#include <chrono>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>

#include "build_run.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "log_target.hpp"
#include "stage_choice.hpp"

namespace kelvo::builder {

namespace log = platform::log;

Result<BuildResult> ImageBuilder::build() && {
    const auto started = std::chrono::steady_clock::now();
    const std::string context = platform::path_to_display(options_.context);
    const log::Span span(log::Level::Info, kBuilderLogTarget, "build", {{"context", context}});
    log::info(kBuilderLogTarget, "Starting build in context: {}", context);

    auto dockerfile = resolve_source();
    if (!dockerfile) {
        return std::unexpected(std::move(dockerfile.error()));
    }
    log::debug(kBuilderLogTarget, "Parsed Dockerfile with {} stages", dockerfile->stages.size());
    auto stages = choose_stages(dockerfile->stages, options_.target);
    if (!stages) {
        return std::unexpected(std::move(stages.error()));
    }
    log::debug(kBuilderLogTarget, "Building {} stages", stages->size());
    if (stages->empty()) {
        return std::unexpected(
            BuildError::InvalidInstruction{.instruction = "build", .reason = "No stages to build"});
    }

    BuildRun run(executor_, options_);
    auto image_id = run.build_image(*stages);
    // Success or failure alike: the build's own containers and intermediate images go.
    run.remove_temporaries();
    if (!image_id) {
        return std::unexpected(std::move(image_id.error()));
    }
    if (options_.push) {
        if (auto pushed = run.push_tags(); !pushed) {
            return std::unexpected(std::move(pushed.error()));
        }
    }

    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    const auto build_time_ms = static_cast<std::uint64_t>(elapsed.count());
    send_event(options_.event_sender, BuildComplete{.image_id = *image_id});
    log::info(kBuilderLogTarget, "Build completed in {}ms: {} with {} tags", build_time_ms,
              *image_id, options_.tags.size());
    return BuildResult{
        .image_id = std::move(*image_id), .tags = options_.tags, .build_time_ms = build_time_ms};
}

}  // namespace kelvo::builder
