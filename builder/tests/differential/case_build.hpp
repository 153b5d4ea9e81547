#pragma once
// Building one case twice, from one context: with `buildah bud --layers=false` and with
// kelvo's ImageBuilder, given the same file, build arguments, target and format.

#include <expected>
#include <filesystem>
#include <string>

#include "../real/real_buildah.hpp"
#include "case_setup.hpp"
#include "kelvo/builder/error.hpp"
#include "kelvo/builder/image_builder.hpp"

namespace kelvo::builder::differential_test {

// Copies the case folder, without its case.json, into the empty directory `context`, and
// names `base` wherever the build file says `@BASE@`.
std::expected<void, std::string> prepare_context(const CaseSetup& setup,
                                                 const std::filesystem::path& context,
                                                 const std::string& base);

real_test::Ran build_with_bud(const CaseSetup& setup, const std::filesystem::path& context,
                              const std::string& tag);

Result<BuildResult> build_with_kelvo(const CaseSetup& setup, const std::filesystem::path& context,
                                     const std::string& tag);

}  // namespace kelvo::builder::differential_test
