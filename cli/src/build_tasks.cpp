/*
 * Starts each build on a runner task and records its stop source under a fresh id, so that
 * stop_all can ask every build still running to stop. The task erases its entry when the build
 * returns, and a failed spawn erases it at once; each erase wakes stop_all's wait. The tasks share
 * the registry by pointer, so one that outlasts stop_all's limit still finds it.
 */
#include "build_tasks.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "kelvo/platform/log.hpp"
#include "kelvo/platform/utf8.hpp"

namespace kelvo::cli {

struct BuildTasks::Running {
    std::mutex mutex;
    std::condition_variable ended;
    std::uint64_t next_id = 0;
    std::map<std::uint64_t, std::stop_source> builds;

    std::uint64_t add(const std::stop_source& stop) {
        const std::lock_guard lock(mutex);
        builds.emplace(next_id, stop);
        return next_id++;
    }

    void remove(std::uint64_t id) {
        {
            const std::lock_guard lock(mutex);
            builds.erase(id);
        }
        ended.notify_all();
    }
};

BuildTasks::BuildTasks(platform::TaskRunner& tasks, BuildRun run)
    : tasks_(tasks), run_(std::move(run)), running_(std::make_shared<Running>()) {}

BuildStarter BuildTasks::starter() {
    return [this](BuildSettings settings, builder::EventSender events) {
        platform::log::debug(kBuildLogTarget, "Starting build of {}",
                             platform::path_to_display(settings.context));
        std::stop_source stop;
        // Registered before spawning, so stop_all also reaches a build whose task has not begun
        // yet.
        const std::uint64_t id = running_->add(stop);
        // Kept to report a task that cannot start; the task's own copy is the build's.
        builder::EventSender report = events;
        const auto spawned =
            tasks_.spawn([run = run_, running = running_, id, stop, settings = std::move(settings),
                          events = std::move(events)]() mutable {
                run(std::move(settings), std::move(events), stop.get_token());
                running->remove(id);
            });
        if (!spawned) {
            running_->remove(id);
            const std::string reason = "cannot start the build: " + spawned.error().describe();
            platform::log::error(kBuildLogTarget, "Build failed: {}", reason);
            report.send(builder::BuildFailed{.error = reason});
        }
        return stop;
    };
}

bool BuildTasks::stop_all(std::chrono::milliseconds limit) {
    std::unique_lock lock(running_->mutex);
    for (auto& [id, stop] : running_->builds) {
        stop.request_stop();
    }
    // Returns true at once when nothing runs; the wait releases the mutex so that finishing tasks
    // can erase their entries.
    return running_->ended.wait_for(lock, limit, [this] { return running_->builds.empty(); });
}

}  // namespace kelvo::cli
