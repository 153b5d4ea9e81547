// Names of the images a build commits.

#include "image_names.hpp"

#include <fmt/format.h>

#include <chrono>

namespace kelvo::builder {

std::uint64_t unix_seconds() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::string intermediate_image_name(std::string_view stage_key) {
    return fmt::format("kelvo-build-stage-{}", stage_key);
}

std::string default_image_name() {
    return fmt::format("kelvo-build:{}", unix_seconds());
}

std::string nested_image_name(std::string_view name) {
    return fmt::format("kelvo-build-dep-{}:{}", name, unix_seconds());
}

}  // namespace kelvo::builder
