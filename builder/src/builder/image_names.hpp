#pragma once
// The names a build gives to what it leaves in buildah's storage.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::builder {

// Whole seconds of the wall clock since the Unix epoch; 0 before it.
std::uint64_t unix_seconds();

// `name` as it may stand in an image name: unchanged when it already can (lower-case letters
// and digits, single '.' or '_' or runs of '-' between them); otherwise lower-cased, with every
// other character as '-', and a hash of the original appended so that names differing only
// there stay apart ("Builder" -> "builder-1a2b3c4d").
std::string image_name_part(std::string_view name);

// Eight random hexadecimal digits that set one build's names apart from every other build's,
// so that builds running at the same time never use or remove each other's images.
std::string new_build_id();

// "kelvo-build-stage-{key}:{build id}": a stage committed for later stages to use; the key
// through `image_name_part`, as buildah refuses upper case and blanks in image names.
std::string intermediate_image_name(std::string_view stage_key, std::string_view build_id);

// "kelvo-build:{seconds}": the final image of a build without tags.
std::string default_image_name();

// "kelvo-build-dep-{name}:{seconds}-{build id}": the image a build directive named `name`
// makes; the name through `image_name_part`.
std::string nested_image_name(std::string_view name, std::string_view build_id);

}  // namespace kelvo::builder
