// Base images of stages: scratch, earlier stages, or registry references.

#include "base_image.hpp"

#include <kelvo/platform/log.hpp>

#include "kelvo/builder/alternative.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace {

bool names_registry(std::string_view image) {
    const std::string_view first = image.substr(0, image.find('/'));
    return first.find_first_of(".:") != std::string_view::npos || first == "localhost";
}

// image, ":tag", "@digest"; ":latest" when there is neither.
std::string with_version(std::string text, const ImageRef::Registry& registry) {
    if (registry.tag) {
        text += ':' + *registry.tag;
    }
    if (registry.digest) {
        text += '@' + *registry.digest;
    }
    if (!registry.tag && !registry.digest) {
        text += ":latest";
    }
    return text;
}

Result<std::string> stage_image(const std::string& name, const BuiltStages& built) {
    const auto found = built.images.find(name);
    if (found == built.images.end()) {
        return std::unexpected(BuildError::StageNotFound{name});
    }
    return found->second;
}

Result<std::string> registry_image(const ImageRef::Registry& registry, const BuiltStages& built,
                                   const std::optional<std::string>& default_registry) {
    // FROM builder after a stage named builder means that stage: pulling a registry image
    // of the same name would build from something else entirely.
    if (!registry.tag && !registry.digest && built.names.contains(registry.image)) {
        return stage_image(registry.image, built);
    }
    if (default_registry && !names_registry(registry.image)) {
        // A digest pins the content whichever registry serves it, so it is kept.
        std::string text = with_version(*default_registry + "/" + registry.image, registry);
        platform::log::debug(kBuilderLogTarget, "Checking default registry for image: {}", text);
        return text;
    }
    const ImageRef qualified = ImageRef(registry).qualify();
    const auto& qualified_registry = std::get<ImageRef::Registry>(qualified.kind);
    return with_version(qualified_registry.image, qualified_registry);
}

}  // namespace

Result<std::string> resolve_base_image(const ImageRef& base, const BuiltStages& built,
                                       const std::optional<std::string>& default_registry) {
    return std::visit(
        Overloaded{
            [](const ImageRef::Scratch&) -> Result<std::string> { return "scratch"; },
            [&](const ImageRef::Stage& stage) { return stage_image(stage.name, built); },
            [&](const ImageRef::Registry& registry) {
                return registry_image(registry, built, default_registry);
            },
        },
        base.kind);
}

}  // namespace kelvo::builder
