// Construction of an image builder and its option setters.

#include "kelvo/builder/image_builder.hpp"

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/utf8.hpp>
#include <system_error>
#include <utility>

#include "image_names.hpp"
#include "kelvo/builder/buildah/installer.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

ImageBuilder::ImageBuilder(std::filesystem::path context, buildah::BuildahExecutor executor)
    : executor_(std::move(executor)), build_id_(new_build_id()) {
    options_.context = std::move(context);
}

Result<ImageBuilder> ImageBuilder::create(std::filesystem::path context) {
    const log::Span span(log::Level::Info, kBuilderLogTarget, "new",
                         {{"context", platform::path_to_display(context)}});
    std::error_code error;
    if (!std::filesystem::exists(context, error)) {
        return std::unexpected(BuildError::ContextRead{
            .path = std::move(context),
            .source = IoError::with_message("Build context directory not found",
                                            std::errc::no_such_file_or_directory),
        });
    }
    auto buildah = buildah::BuildahInstaller().find_buildah();
    if (!buildah) {
        return std::unexpected(BuildError::BuildahNotFound{buildah.error().message()});
    }
    log::debug(kBuilderLogTarget, "Created ImageBuilder for context: {}",
               platform::path_to_display(context));
    return ImageBuilder(std::move(context),
                        buildah::BuildahExecutor{.buildah_path = std::move(buildah->path)});
}

ImageBuilder ImageBuilder::event_sender(EventSender sender) && {
    options_.event_sender = std::move(sender);
    return std::move(*this);
}

ImageBuilder ImageBuilder::tag(std::string tag) && {
    options_.tags.push_back(std::move(tag));
    return std::move(*this);
}

ImageBuilder ImageBuilder::dockerfile(std::filesystem::path path) && {
    options_.dockerfile = std::move(path);
    return std::move(*this);
}

ImageBuilder ImageBuilder::kimagefile(std::filesystem::path path) && {
    options_.kimagefile = std::move(path);
    return std::move(*this);
}

ImageBuilder ImageBuilder::target(std::string target) && {
    options_.target = std::move(target);
    return std::move(*this);
}

ImageBuilder ImageBuilder::registry_auth(RegistryAuth auth) && {
    options_.registry_auth = std::move(auth);
    return std::move(*this);
}

ImageBuilder ImageBuilder::format(std::string format) && {
    options_.format = std::move(format);
    return std::move(*this);
}

ImageBuilder ImageBuilder::default_registry(std::string registry) && {
    options_.default_registry = std::move(registry);
    return std::move(*this);
}

ImageBuilder ImageBuilder::build_args(const StringMap& args) && {
    for (const auto& [name, value] : args) {
        options_.build_args.insert_or_assign(name, value);
    }
    return std::move(*this);
}

ImageBuilder ImageBuilder::push(bool push) && {
    options_.push = push;
    return std::move(*this);
}

ImageBuilder ImageBuilder::report_size(bool report) && {
    options_.report_size = report;
    return std::move(*this);
}

ImageBuilder ImageBuilder::squash(bool squash) && {
    options_.squash = squash;
    return std::move(*this);
}

ImageBuilder ImageBuilder::jobs(std::size_t jobs) && {
    options_.jobs = jobs;
    return std::move(*this);
}

ImageBuilder ImageBuilder::cache(bool cache) && {
    options_.cache = cache;
    return std::move(*this);
}

ImageBuilder ImageBuilder::runtime(Runtime runtime) && {
    options_.runtime = runtime;
    return std::move(*this);
}

ImageBuilder ImageBuilder::stop_token(std::stop_token stop) && {
    options_.stop = stop;
    executor_.stop = std::move(stop);
    return std::move(*this);
}

}  // namespace kelvo::builder
