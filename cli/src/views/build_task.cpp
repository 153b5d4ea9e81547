#include "views/build_task.hpp"

#include <string_view>
#include <utility>

#include "kelvo/builder/image_builder.hpp"
#include "kelvo/platform/log.hpp"
#include "kelvo/platform/utf8.hpp"
#include "views/build_log.hpp"

namespace kelvo::cli {

bool is_kimagefile_name(const std::filesystem::path& file) {
    const std::string name = platform::path_to_display(file.filename());
    if (name.find("KImagefile") != std::string::npos) {
        return true;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension == "yaml" || extension == "yml";
}

void run_build(BuildSettings settings, builder::EventSender events) {
    auto created = builder::ImageBuilder::create(settings.context);
    if (!created) {
        platform::log::error(build_log_target, "Build failed: {}", created.error());
        return;
    }
    builder::ImageBuilder image_builder = std::move(*created);
    if (settings.source_file) {
        image_builder = is_kimagefile_name(*settings.source_file)
                            ? std::move(image_builder).kimagefile(*settings.source_file)
                            : std::move(image_builder).dockerfile(*settings.source_file);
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
                           .event_sender(std::move(events))
                           .build();
    if (!built) {
        platform::log::error(build_log_target, "Build failed: {}", built.error());
    }
}

BuildStarter background_builds(platform::TaskRunner& tasks) {
    return [&tasks](BuildSettings settings, builder::EventSender events) {
        platform::log::debug(build_log_target, "Starting build of {}",
                             platform::path_to_display(settings.context));
        // When the task cannot start, the sender goes with it and the wizard sees the build
        // lost, as for any build that ends without a closing event.
        const auto spawned =
            tasks.spawn([settings = std::move(settings), events = std::move(events)]() mutable {
                run_build(std::move(settings), std::move(events));
            });
        if (!spawned) {
            platform::log::error(build_log_target, "Build failed: cannot start the build: {}",
                                 spawned.error().describe());
        }
    };
}

}  // namespace kelvo::cli
