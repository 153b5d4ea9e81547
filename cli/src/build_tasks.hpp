#pragma once
// The builds running in the background, each on a detached task of its own that owns the
// build's stop source. Leaving the program stops them all and waits, for a bounded time, until
// they have cleaned up after themselves.

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

#include "kelvo/builder/events.hpp"
#include "kelvo/platform/task_runner.hpp"
#include "views/build_task.hpp"

namespace kelvo::cli {

// What a task runs: one build, to its end.
using BuildRun =
    std::function<void(BuildSettings settings, builder::EventSender events, std::stop_token stop)>;

class BuildTasks {
  public:
    // This object and `tasks` must outlive every starter handed out.
    explicit BuildTasks(platform::TaskRunner& tasks, BuildRun run = run_build);

    // Runs each build on a new task, which holds its stop source and gives the wizard a copy.
    // A task that cannot start reports the build failed with the reason.
    BuildStarter starter();

    // Asks every build still running to stop and waits until their tasks have ended, at most
    // `limit`. True when none is left running.
    bool stop_all(std::chrono::milliseconds limit);

  private:
    struct Running;

    platform::TaskRunner& tasks_;
    BuildRun run_;
    // Shared with the tasks, which may outlive this object when they do not end in time.
    std::shared_ptr<Running> running_;
};

}  // namespace kelvo::cli
