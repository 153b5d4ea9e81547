/*
 * Decides from a name alone, ignoring case, whether the file picker highlights an entry as a build
 * file.
 */
#include "widgets/build_file_name.hpp"

#include <string>

#include "kelvo/platform/unicode_text.hpp"

namespace kelvo::cli {

bool is_build_file_name(std::string_view name) {
    const std::string lower = platform::to_lower(name);
    return lower.contains("dockerfile") || lower.contains("kimagefile") ||
           lower.contains("containerfile") || lower.ends_with(".yml") || lower.ends_with(".yaml");
}

}  // namespace kelvo::cli
