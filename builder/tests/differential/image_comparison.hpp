#pragma once
// What sets kelvo's image apart from bud's, or from what a case expects, as lines of a
// report for a person to read.

#include <string>
#include <vector>

#include "case_setup.hpp"

namespace kelvo::builder::differential_test {

// Configuration fields (the environment as a set) and every path of the two file systems; at
// most 30 paths are named. Empty when the images agree. History is not compared: buildah's
// own commands write it in other words than bud does.
std::vector<std::string> image_differences(const std::string& bud_image,
                                           const std::string& kelvo_image, bool docker_format);

// The case's `expect_config` and `expect_files` that kelvo's image does not meet.
std::vector<std::string> unmet_expectations(const CaseSetup& setup, const std::string& kelvo_image);

}  // namespace kelvo::builder::differential_test
