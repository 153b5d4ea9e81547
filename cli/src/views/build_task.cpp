/*
 * Runs one image build from the settings: creates the builder for the context, then passes it
 * through its setters, moving it each time so that every setter takes the last builder and gives
 * back the next. The settings arrive by value, so the tags, target and format are moved out of
 * them rather than copied. Only a builder that cannot be created is sent as an event here. After
 * `build()`, news of the build reaches the wizard through the event sender handed to the builder.
 */
#include "views/build_task.hpp"

#include <string_view>
#include <utility>

#include "kelvo/builder/build_file.hpp"
#include "kelvo/builder/image_builder.hpp"
#include "kelvo/platform/log.hpp"
#include "kelvo/platform/utf8.hpp"

namespace kelvo::cli {

void run_build(BuildSettings settings, builder::EventSender events, std::stop_token stop) {
    auto created = builder::ImageBuilder::create(settings.context);
    if (!created) {
        platform::log::error(kBuildLogTarget, "Build failed: {}", created.error());
        events.send(builder::BuildFailed{.error = created.error().message()});
        return;
    }
    builder::ImageBuilder image_builder = std::move(*created);
    // A name that `is_kimagefile_name` accepts goes to the KImagefile setter; any other file name
    // is given as a Dockerfile.
    if (settings.source_file) {
        image_builder = builder::is_kimagefile_name(*settings.source_file)
                            ? std::move(image_builder).kimagefile(*settings.source_file)
                            : std::move(image_builder).dockerfile(*settings.source_file);
    }
    if (settings.runtime) {
        image_builder = std::move(image_builder).runtime(*settings.runtime);
    }
    for (auto& tag : settings.tags) {
        image_builder = std::move(image_builder).tag(std::move(tag));
    }
    image_builder = std::move(image_builder).build_args(settings.build_args);
    if (settings.target) {
        image_builder = std::move(image_builder).target(std::move(*settings.target));
    }
    const auto built = std::move(image_builder)
                           .format(std::move(settings.format))
                           .push(settings.push)
                           .cache(settings.cache)
                           .report_size(true)
                           .event_sender(std::move(events))
                           .stop_token(std::move(stop))
                           .build();
    // A failed build is only logged here; no event is sent for it from this function.
    if (!built) {
        platform::log::error(kBuildLogTarget, "Build failed: {}", built.error());
    }
}

}  // namespace kelvo::cli
