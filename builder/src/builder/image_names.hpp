#pragma once
// The names a build gives to what it leaves in buildah's storage.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::builder {

// Whole seconds of the wall clock since the Unix epoch; 0 before it.
std::uint64_t unix_seconds();

// "kelvo-build-stage-{key}": a stage committed for later stages to use.
std::string intermediate_image_name(std::string_view stage_key);

// "kelvo-build:{seconds}": the final image of a build without tags.
std::string default_image_name();

// "kelvo-build-dep-{name}:{seconds}": the image a build directive named `name` makes.
std::string nested_image_name(std::string_view name);

}  // namespace kelvo::builder
