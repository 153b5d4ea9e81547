// A whole build, from the build source to the committed, tagged and pushed image.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>
#include <set>

#include "build_run.hpp"
#include "build_scratch.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "log_target.hpp"
#include "stage_choice.hpp"
#include "stage_scope.hpp"

namespace kelvo::builder {

namespace log = platform::log;

namespace {

// The error_code overload makes a missing or unreadable path count as "not a file" instead of
// throwing.
bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// A build file's own ignore file first, then the context's, as buildah looks for them.
std::optional<std::filesystem::path> ImageBuilder::find_ignore_file() const {
    std::vector<std::filesystem::path> candidates;
    // The build file's own ignore files are looked at only when a build file path is given and
    // neither `runtime` nor `kimagefile` is set. The first existing candidate wins, in the order
    // they are pushed.
    if (options_.dockerfile && !options_.runtime && !options_.kimagefile) {
        for (const char* suffix : {".containerignore", ".dockerignore"}) {
            std::filesystem::path own = *options_.dockerfile;
            // `+=` appends to the whole file name rather than replacing an extension:
            // "app.Dockerfile" becomes "app.Dockerfile.containerignore", then
            // "app.Dockerfile.dockerignore".
            own += suffix;
            candidates.push_back(std::move(own));
        }
    }
    candidates.push_back(options_.context / ".containerignore");
    candidates.push_back(options_.context / ".dockerignore");
    for (std::filesystem::path& candidate : candidates) {
        if (is_file(candidate)) {
            // The candidate is moved out because the vector is dropped on return.
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

// A build argument no ARG of the built stages declares changes nothing: say so, as a typo in
// its name would otherwise go unnoticed.
void ImageBuilder::warn_unused_build_args(const Dockerfile& dockerfile,
                                          std::span<const Stage> stages) {
    // Only ARGs of the chosen stages count, so an argument declared solely in a stage outside the
    // target is still reported. Global ARGs and platform arguments count wherever they are.
    std::set<std::string> declared;
    for (const ArgInstruction& arg : dockerfile.global_args) {
        declared.insert(arg.name);
    }
    for (const auto& [name, value] : platform_args()) {
        declared.insert(name);
    }
    for (const Stage& stage : stages) {
        for (const Instruction& instruction : stage.instructions) {
            if (const auto* arg = instruction.get_if<Instruction::Arg>()) {
                declared.insert(arg->value.name);
            }
        }
    }
    std::vector<std::string> unused;
    for (const auto& [name, value] : options_.build_args) {
        if (!declared.contains(name)) {
            unused.push_back(name);
        }
    }
    if (unused.empty()) {
        return;
    }
    // Names are joined by spaces in the order `build_args` iterates them, e.g. build args FOO and
    // BAR with neither declared give "[FOO BAR]".
    const std::string text =
        fmt::format("one or more build args were not consumed: [{}]", fmt::join(unused, " "));
    log::warn(kBuilderLogTarget, "{}", text);
    // The warning goes to both the log and the event stream; the event is flagged as stderr
    // output.
    send_event(options_.event_sender, Output{.line = "[Warning] " + text, .is_stderr = true});
}

Result<BuildResult> ImageBuilder::build() && {
    // A steady clock, so a change of the wall clock during the build does not distort the reported
    // time.
    const auto started = std::chrono::steady_clock::now();
    const std::string context = platform::path_to_display(options_.context);
    // The span lives until `build` returns, so everything `build_image` logs falls under it.
    const log::Span span(log::Level::Info, kBuilderLogTarget, "build", {{"context", context}});
    log::info(kBuilderLogTarget, "Starting build in context: {}", context);

    // All the work, including cleanup and push, happens in `build_image`; this method only times
    // it, logs and sends the closing event. On failure the error is returned unchanged and no time
    // is recorded.
    auto built = build_image();
    if (!built) {
        log::info(kBuilderLogTarget, "Build failed: {}", built.error());
        send_event(options_.event_sender, BuildFailed{.error = built.error().message()});
        return std::unexpected(std::move(built.error()));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // The time includes removing temporaries and pushing, as `build_image` does both before
    // returning; it is truncated to whole milliseconds.
    built->build_time_ms = static_cast<std::uint64_t>(elapsed.count());
    send_event(
        options_.event_sender,
        BuildComplete{.image_id = built->image_id, .images = built->images, .size = built->size});
    // The count is that of the requested tags, so an untagged build logs "0 tags" even though the
    // image has a name.
    log::info(kBuilderLogTarget, "Build completed in {}ms: {} with {} tags", built->build_time_ms,
              built->image_id, options_.tags.size());
    return built;
}

Result<BuildResult> ImageBuilder::build_image() {
    // Each step returns the first error unchanged, and nothing after it runs; no scratch directory
    // or buildah work exists before `scratch` is created.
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
    // A target that selects no stage is an error rather than an empty image.
    if (stages->empty()) {
        return std::unexpected(
            BuildError::InvalidInstruction{.instruction = "build", .reason = "No stages to build"});
    }

    // Global ARG defaults are resolved against the given build arguments before anything is
    // created, so a failure here leaves nothing to clean up.
    auto globals = GlobalArgs::resolve(dockerfile->global_args, options_.build_args);
    if (!globals) {
        return std::unexpected(std::move(globals.error()));
    }
    // The scratch directory must outlive `run`, which holds a reference to it; both are locals of
    // this method.
    auto scratch = BuildScratch::create();
    if (!scratch) {
        return std::unexpected(std::move(scratch.error()));
    }
    // The warning comes only once the plan is valid and before any stage runs.
    warn_unused_build_args(*dockerfile, *stages);
    // The plan refers to `*dockerfile` and views `*stages`; both are locals that stay alive until
    // the run below has finished.
    const BuildPlan plan{.dockerfile = *dockerfile,
                         .stages = *stages,
                         .outputs = stage_outputs(*stages),
                         .dependencies = stage_dependencies(*stages),
                         .globals = std::move(*globals),
                         .globals_in_every_stage = dockerfile->global_args_in_every_stage,
                         .ignore_file = find_ignore_file()};

    // `build_id_` is handed to the run for the names it gives to what it creates.
    BuildRun run(executor_, options_, *scratch, build_id_);
    auto image_id = run.build_image(plan);
    // Success or failure alike: the build's own containers and intermediate images go.
    run.remove_temporaries();
    // Push happens only after a successful build and cleanup. A failed push replaces the image id
    // with its error but leaves the final image in storage, unless that failure is a cancellation.
    if (image_id && options_.push) {
        if (auto pushed = run.push_tags(); !pushed) {
            image_id = std::unexpected(std::move(pushed.error()));
        }
    }
    // A stopped build leaves no image at all.
    if (!image_id && image_id.error().is<BuildError::Cancelled>()) {
        run.remove_final_image();
    }
    if (!image_id) {
        return std::unexpected(std::move(image_id.error()));
    }
    // The size is asked for only when `report_size` is set, and stays empty when buildah cannot
    // tell it.
    return BuildResult{.image_id = *image_id,
                       .tags = options_.tags,
                       .images = run.image_names(),
                       .size = options_.report_size ? run.image_size(*image_id) : std::nullopt};
}

}  // namespace kelvo::builder
