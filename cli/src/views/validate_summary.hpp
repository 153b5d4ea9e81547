#pragma once
// The short descriptions of a valid build file shown by the Validate view.

#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/kimage/types.hpp"
#include "views/validate_result.hpp"

namespace kelvo::cli {

// One summary per stage, in stage order.
std::vector<StageSummary> summarize_stages(const builder::Dockerfile& dockerfile);

// The build mode and what it builds from, one fact per line.
std::string summarize_kimage(const builder::kimage::KImage& image);

}  // namespace kelvo::cli
