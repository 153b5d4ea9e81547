#pragma once
// The background side of the build wizard: one build, run with copies of the settings the
// user gave and reporting through the sending end of the wizard's event channel.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/events.hpp"
#include "kelvo/platform/task_runner.hpp"

namespace kelvo::cli {

struct BuildSettings {
    std::filesystem::path context{};
    std::optional<std::filesystem::path> source_file{};
    std::vector<std::string> tags{};
    builder::StringMap build_args{};
    std::optional<std::string> target{};
    std::string format{};

    bool operator==(const BuildSettings&) const = default;
};

// Starts one build. The build owns `events`: once it has ended, the channel reports the
// sender gone, which is how the wizard learns of builds that end without a closing event.
using BuildStarter = std::function<void(BuildSettings settings, builder::EventSender events)>;

// True when the file's name contains "KImagefile" or its extension (after a dot that does not
// start the name) is "yaml" or "yml"; such a file goes to the builder as a KImagefile, any
// other as a Dockerfile. Only the name is looked at.
bool is_kimagefile_name(const std::filesystem::path& file);

// Creates the image builder for the context, hands it the settings and the sender, and builds.
// Failures are logged as "Build failed: " and the error.
void run_build(BuildSettings settings, builder::EventSender events);

// Runs each build with `run_build` on a detached task of `tasks`, which must outlive the
// starter. Nothing waits for the task and nothing can stop it.
BuildStarter background_builds(platform::TaskRunner& tasks);

}  // namespace kelvo::cli
