#pragma once
// Where the image builder's log records go.

#include <string_view>

namespace kelvo::builder {

inline constexpr std::string_view kBuilderLogTarget = "kelvo_builder::builder";

}  // namespace kelvo::builder
