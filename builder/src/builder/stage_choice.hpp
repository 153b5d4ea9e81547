#pragma once
// Which stages a build runs.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// Every stage without a target; with one, the stages from the first up to the first stage
// the target matches (by name or index), needed or not. `StageNotFound` when none matches.
Result<std::span<const Stage>> choose_stages(const std::vector<Stage>& stages,
                                             const std::optional<std::string>& target);

}  // namespace kelvo::builder
