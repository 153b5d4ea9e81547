#pragma once
// The background side of the build wizard: one build, run with copies of the settings the
// user gave, reporting through the sending end of the wizard's event channel and stopped
// through its stop source.

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/events.hpp"
#include "kelvo/builder/templates.hpp"

namespace kelvo::cli {

// The log target of the build wizard and its background builds.
inline constexpr std::string_view kBuildLogTarget = "kelvo_cli::views::build";

struct BuildSettings {
    std::filesystem::path context{};
    // The build file; with neither it nor a template, the builder finds the context's own.
    std::optional<std::filesystem::path> source_file{};
    std::optional<builder::Runtime> runtime{};
    std::vector<std::string> tags{};
    builder::StringMap build_args{};
    std::optional<std::string> target{};
    std::string format{};
    // Pushes every tag once built, with the user's own registry login.
    bool push = false;
    // Reuses the results of unchanged steps from earlier builds and stores this build's.
    bool cache = true;

    bool operator==(const BuildSettings&) const = default;
};

// Starts one build and gives what stops it. The build owns `events`: it ends with one
// closing event, and once it has ended the channel reports the sender gone, which is how the
// wizard learns of builds that end without one.
using BuildStarter =
    std::function<std::stop_source(BuildSettings settings, builder::EventSender events)>;

// Creates the image builder for the context, hands it the settings, the sender and `stop`,
// and builds, asking for the image's size at the end. A builder that cannot be created is reported
// as `BuildFailed` with its error, as the builder reports every later failure. Failures are logged
// as "Build failed: " and the error.
void run_build(BuildSettings settings, builder::EventSender events, std::stop_token stop);

}  // namespace kelvo::cli
