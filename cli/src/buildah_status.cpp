/*
 * Turns buildah discovery into the main menu's status line and runs that discovery on a task,
 * delivering its result through a channel.
 */
#include "buildah_status.hpp"

#include <fmt/format.h>

#include <utility>

#include "kelvo/platform/utf8.hpp"

namespace kelvo::cli {

BuildahStatus describe_discovery(
    const std::expected<builder::buildah::BuildahInfo, builder::buildah::InstallError>& found) {
    if (!found) {
        return {.state = BuildahStatus::State::Unusable, .text = found.error().message()};
    }
    return {.state = BuildahStatus::State::Found,
            .text = fmt::format("buildah {} at {}", found->version,
                                platform::path_to_display(found->path))};
}

platform::Receiver<BuildahStatus> start_buildah_check(platform::TaskRunner& tasks) {
    auto [sender, receiver] = platform::make_channel<BuildahStatus>();
    const auto spawned = tasks.spawn([sender]() mutable {
        sender.send(describe_discovery(builder::buildah::BuildahInstaller().find_buildah()));
    });
    // When no task can start, the status is sent here instead, so the menu still gets an answer
    // rather than staying on Looking.
    if (!spawned) {
        sender.send({.state = BuildahStatus::State::Unusable,
                     .text = "Cannot look for buildah: " + spawned.error().describe()});
    }
    return std::move(receiver);
}

}  // namespace kelvo::cli
