// Cutting the stage list at the target.

#include "stage_choice.hpp"

#include <algorithm>

namespace kelvo::builder {

Result<std::span<const Stage>> choose_stages(const std::vector<Stage>& stages,
                                             const std::optional<std::string>& target) {
    if (!target) {
        return std::span<const Stage>(stages);
    }
    const auto found =
        std::ranges::find_if(stages, [&](const Stage& stage) { return stage.matches(*target); });
    if (found == stages.end()) {
        return std::unexpected(BuildError::StageNotFound{*target});
    }
    return std::span<const Stage>(stages.begin(), found + 1);
}

}  // namespace kelvo::builder
