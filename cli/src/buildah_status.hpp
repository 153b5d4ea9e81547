#pragma once
// What the main menu says about buildah: the one a build would use, or why there is none and
// how to install it. Looking runs processes (`buildah --version`, `which`), so it runs once,
// on a task of its own, and the interface picks the answer up when it is there.

#include <expected>
#include <string>

#include "kelvo/builder/buildah/install_error.hpp"
#include "kelvo/builder/buildah/installer.hpp"
#include "kelvo/platform/channel.hpp"
#include "kelvo/platform/task_runner.hpp"

namespace kelvo::cli {

struct BuildahStatus {
    enum class State { Looking, Found, Unusable };

    State state = State::Looking;
    std::string text = "Looking for buildah…";

    bool operator==(const BuildahStatus&) const = default;
};

// "buildah 1.33.7 at /usr/bin/buildah", or the discovery's own message: for a missing buildah
// that is the install guidance for this machine.
BuildahStatus describe_discovery(
    const std::expected<builder::buildah::BuildahInfo, builder::buildah::InstallError>& found);

// Looks for buildah as a build would, on a task of `tasks`; the one status arrives on the
// channel.
platform::Receiver<BuildahStatus> start_buildah_check(platform::TaskRunner& tasks);

}  // namespace kelvo::cli
