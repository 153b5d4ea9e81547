#pragma once
// Which stages a build runs, and what each leaves for the later ones.

#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// The target stage (the first the target matches, by name or index; the last stage without a
// target) and the earlier stages it needs through FROM, COPY --from and RUN --mount from=, in
// file order; a stage nothing needs is not built. A reference with a variable in it may name
// any earlier stage, so all of them count as needed. `StageNotFound` when the target matches
// no stage.
Result<std::vector<Stage>> choose_stages(const std::vector<Stage>& stages,
                                         const std::optional<std::string>& target);

// What a chosen stage must leave behind once it has run: an image, for a later FROM or RUN
// --mount from=; its working container, which a later COPY --from reads without a commit.
struct StageOutputs {
    bool image = false;
    bool container = false;
};

// For each of `chosen`, the positions of the earlier chosen stages it may use: it can only
// start once they have run.
std::vector<std::vector<std::size_t>> stage_dependencies(const std::vector<Stage>& chosen);

// For each of `chosen`, whether its FROM may name an earlier one: its base exists only once
// that stage has run.
std::vector<bool> based_on_stages(const std::vector<Stage>& chosen);

// For each of `chosen` (as choose_stages gives them), what the later ones use of it; the last
// one's own outputs are the final image's business and stay false.
std::vector<StageOutputs> stage_outputs(const std::vector<Stage>& chosen);

}  // namespace kelvo::builder
