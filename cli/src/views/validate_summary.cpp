/*
 * Turns a parsed build file into the short text the Validate view shows. summarize_stages copies
 * each Dockerfile stage's index, alias, base image and instruction count. summarize_kimage reduces
 * a KImagefile to one mode line, plus one line per stage in multi-stage mode.
 */
#include "views/validate_summary.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kelvo::cli {

std::vector<StageSummary> summarize_stages(const builder::Dockerfile& dockerfile) {
    std::vector<StageSummary> summaries;
    summaries.reserve(dockerfile.stages.size());
    for (const auto& stage : dockerfile.stages) {
        // A stage without an alias gets the text "(unnamed)", which the view's stage heading then
        // drops.
        summaries.push_back({.index = stage.index,
                             .name = stage.name.value_or("(unnamed)"),
                             .base_image = stage.base_image.to_string(),
                             .instruction_count = stage.instructions.size()});
    }
    return summaries;
}

std::string summarize_kimage(const builder::kimage::KImage& image) {
    // The checks run in this order, so a KImagefile that sets both runtime and stages is reported
    // only as a runtime template.
    if (image.runtime) {
        return fmt::format("Mode: runtime template ({})", *image.runtime);
    }
    if (image.stages) {
        std::vector<std::string> lines;
        for (const auto& [name, stage] : *image.stages) {
            lines.push_back(fmt::format("  {} (FROM {}, {} steps)", name,
                                        stage.base.value_or("scratch"), stage.steps.size()));
        }
        return fmt::format("Mode: multi-stage ({} stages)\n{}", image.stages->size(),
                           fmt::join(lines, "\n"));
    }
    if (image.base) {
        return fmt::format("Mode: single-stage (FROM {})\nSteps: {}", *image.base,
                           image.steps.size());
    }
    if (image.wasm) {
        return "Mode: WASM";
    }
    return "Mode: empty (no build instructions)";
}

}  // namespace kelvo::cli
