#pragma once
// The image reference handed to buildah from for a stage's base.

#include <optional>
#include <string>

#include "built_stages.hpp"
#include "kelvo/builder/dockerfile/image_ref.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// "scratch"; the intermediate image of a built stage (`StageNotFound` for one not built);
// else a registry reference: behind `default_registry` when set and the image names no
// registry, else qualified, with ":latest" when neither tag nor digest is given. A plain
// name that equals an earlier stage's name means that stage, never a registry image.
Result<std::string> resolve_base_image(const ImageRef& base, const BuiltStages& built,
                                       const std::optional<std::string>& default_registry);

}  // namespace kelvo::builder
