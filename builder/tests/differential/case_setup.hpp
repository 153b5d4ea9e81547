#pragma once
// One differential case: a folder under cases/ holding a Dockerfile (whose `@BASE@` names the
// offline base image), its context files and an optional case.json with what the build is
// given and what kelvo's image must hold:
//
//     {"build_args": {"K": "V"}, "target": "name", "format": "docker" or "oci",
//      "dockerfile": "other/name", "only_kelvo": true, "expect_files": {"/path": "content"},
//      "expect_config": {"Cmd": ["a"], "Docker.Healthcheck": null}}

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::differential_test {

struct CaseSetup {
    std::filesystem::path dir{};
    StringMap build_args{};
    std::optional<std::string> target{};
    std::optional<std::string> format{};
    // Relative to the case folder.
    std::filesystem::path dockerfile = "Dockerfile";
    // buildah bud cannot build it; kelvo's image is only held against the expectations.
    bool only_kelvo = false;
    // Path inside the image to its whole content.
    StringMap expect_files{};
    // Compared configuration field (as named in `compared_config`) to its value.
    nlohmann::json expect_config = nlohmann::json::object();
};

// The folder every case lives in.
std::filesystem::path cases_dir();

// The names of the case folders, sorted; empty when the folder cannot be read.
std::vector<std::string> case_names();

// Reads `dir/case.json` when there is one; unknown keys are refused so that a misspelt one
// does not silently test less.
std::expected<CaseSetup, std::string> read_case(const std::filesystem::path& dir);

}  // namespace kelvo::builder::differential_test
