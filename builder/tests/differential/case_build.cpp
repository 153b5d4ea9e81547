/*
 * Sets up a context directory for one differential case and builds it in two ways: with buildah
 * bud, and with the ImageBuilder. prepare_context must run first, because it copies the case
 * directory and fills the base image into its Dockerfile. Both builders then get the same
 * Dockerfile path, tag, build args and, when set, target and format, so their results can be
 * compared.
 */
#include "case_build.hpp"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

#include "../support/temp_dir.hpp"

namespace kelvo::builder::differential_test {

namespace fs = std::filesystem;

// The case directory is copied whole, with symlinks kept as links rather than followed. The case's
// own case.json is removed so it is not part of the build context. Every @BASE@ in the Dockerfile
// is then replaced with base.
std::expected<void, std::string> prepare_context(const CaseSetup& setup, const fs::path& context,
                                                 const std::string& base) {
    std::error_code error;
    fs::copy(setup.dir, context, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             error);
    if (error) {
        return std::unexpected(fmt::format("copying {}: {}", setup.dir.string(), error.message()));
    }
    // The error from the removal is not checked, and a case without a case.json is not an error.
    fs::remove(context / "case.json", error);
    const fs::path file = context / setup.dockerfile;
    std::string text = test_support::read_text(file);
    // An empty result is treated the same as a missing file, because a Dockerfile with no text
    // cannot be built.
    if (text.empty()) {
        return std::unexpected(fmt::format("{} is missing or empty", file.string()));
    }
    constexpr std::string_view placeholder = "@BASE@";
    // The search resumes after the inserted text, so a base that itself contains @BASE@ is not
    // expanded again. For example, with "FROM @BASE@" and base "alpine", the replacement happens
    // at offset 5 and the next search starts at 11.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + base.size())) {
        text.replace(at, placeholder.size(), base);
    }
    // The Dockerfile is rewritten in place, with binary mode so no newline translation touches it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return {};
}

// Build args are passed as repeated --build-arg name=value pairs, followed by target and format
// when given. The context directory is the last, positional argument.
real_test::Ran build_with_bud(const CaseSetup& setup, const fs::path& context,
                              const std::string& tag) {
    // --force-rm: a failing build would otherwise leave its container behind.
    std::vector<std::string> args{
        "bud", "--layers=false", "--force-rm", "-f", (context / setup.dockerfile).string(), "-t",
        tag};
    for (const auto& [name, value] : setup.build_args) {
        args.push_back("--build-arg");
        args.push_back(name + "=" + value);
    }
    if (setup.target) {
        args.push_back("--target");
        args.push_back(*setup.target);
    }
    if (setup.format) {
        args.push_back("--format");
        args.push_back(*setup.format);
    }
    args.push_back(context.string());
    return real_test::buildah(std::move(args));
}

// Mirrors build_with_bud with the ImageBuilder. A create failure is returned as is, and target and
// format are applied only when the case sets them.
Result<BuildResult> build_with_kelvo(const CaseSetup& setup, const fs::path& context,
                                     const std::string& tag) {
    auto created = ImageBuilder::create(context);
    if (!created) {
        return std::unexpected(std::move(created.error()));
    }
    ImageBuilder builder = std::move(*created)
                               .dockerfile(context / setup.dockerfile)
                               .tag(tag)
                               .build_args(setup.build_args);
    if (setup.target) {
        builder = std::move(builder).target(*setup.target);
    }
    if (setup.format) {
        builder = std::move(builder).format(*setup.format);
    }
    return std::move(builder).build();
}

}  // namespace kelvo::builder::differential_test
