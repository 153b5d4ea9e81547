/*
 * Builds the message for a key that no field accepts, listing every known key of the table in
 * backticks.
 */
#include "yaml_record.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kelvo::builder::kimage::yaml {

std::string unknown_field_message(std::string_view key, std::span<const std::string_view> keys) {
    return fmt::format("unknown field `{}`, expected one of `{}`", key, fmt::join(keys, "`, `"));
}

}  // namespace kelvo::builder::kimage::yaml
