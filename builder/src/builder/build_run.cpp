// The stages of a build, then the final image; removing what the build made on the way.

#include "build_run.hpp"

#include <algorithm>
#include <condition_variable>
#include <kelvo/platform/unicode_text.hpp>
#include <mutex>
#include <ranges>
#include <set>
#include <thread>

namespace kelvo::builder {

Result<std::string> BuildRun::build_image(const BuildPlan& plan) {
    const std::span<const Stage> stages = plan.stages;
    BuildPlanned planned;
    for (const Stage& stage : stages) {
        planned.stages.push_back(PlannedStage{.name = stage.name,
                                              .base_image = written_base(stage),
                                              .instructions = stage.instructions.size()});
    }
    send_event(options_.event_sender, std::move(planned));
    if (options_.cache) {
        open_cache(plan);
    }
    if (auto ran = run_stages(plan); !ran) {
        return std::unexpected(std::move(ran.error()));
    }
    auto image_id =
        final_cached_image_ ? Result<std::string>(*final_cached_image_) : commit_final();
    if (!image_id) {
        return image_id;
    }
    if (auto tagged = apply_tags(*image_id); !tagged) {
        return std::unexpected(std::move(tagged.error()));
    }
    return image_id;
}

Result<void> BuildRun::run_stages(const BuildPlan& plan) {
    enum class Progress { Waiting, Running, Done };
    const std::size_t count = plan.stages.size();
    const std::size_t jobs =
        options_.jobs > 0 ? options_.jobs : std::max(1U, std::thread::hardware_concurrency());
    std::vector<Progress> progress(count, Progress::Waiting);
    std::optional<BuildError> failure;
    std::size_t running = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::jthread> workers;

    const auto ready = [&](std::size_t position) {
        return std::ranges::all_of(plan.dependencies.at(position), [&](std::size_t earlier) {
            return progress[earlier] == Progress::Done;
        });
    };
    std::unique_lock lock(mutex);
    while (true) {
        // Earliest first, so that one job runs the stages in file order.
        for (std::size_t position = 0; position < count && !failure && running < jobs; ++position) {
            if (progress[position] != Progress::Waiting || !ready(position)) {
                continue;
            }
            progress[position] = Progress::Running;
            ++running;
            workers.emplace_back([&, position] {
                auto done = run_stage(plan, plan.stages[position], position, position + 1 == count);
                const std::scoped_lock finished(mutex);
                --running;
                if (done) {
                    progress[position] = Progress::Done;
                } else {
                    // The stages stopped because of this failure report Cancelled: the first
                    // real reason wins.
                    if (!failure || (failure->is<BuildError::Cancelled>() &&
                                     !done.error().is<BuildError::Cancelled>())) {
                        failure = std::move(done.error());
                    }
                    stop_.request_stop();
                }
                changed.notify_all();
            });
        }
        const bool all_done =
            std::ranges::all_of(progress, [](Progress state) { return state == Progress::Done; });
        if (running == 0 && (failure || all_done)) {
            break;
        }
        changed.wait(lock);
    }
    lock.unlock();
    workers.clear();
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return {};
}

void BuildRun::open_cache(const BuildPlan& plan) {
    auto index = CacheIndex::load(executor_);
    if (!index) {
        cache_warning("reading the cache", index.error());
        return;
    }
    cache_ = std::move(*index);
    auto rules = IgnoreRules::read(plan.ignore_file);
    if (rules) {
        ignore_rules_ = std::move(*rules);
    } else {
        cache_warning("reading the ignore file", rules.error());
    }
}

BuiltStages BuildRun::built_now() const {
    const std::scoped_lock lock(mutex_);
    return built_;
}

Result<std::string> BuildRun::commit(const std::string& container, const std::string& image,
                                     bool squash) {
    auto committed = executor_.execute_checked(
        buildah::BuildahCommand::commit(container, image, options_.format, squash));
    if (!committed) {
        return std::unexpected(std::move(committed.error()));
    }
    return std::string(platform::trim_white_space(committed->stdout_text));
}

// By value: the caller's text may be the very element that is erased.
void BuildRun::remove_container(std::string container) {
    (void)cleanup_executor_.execute(buildah::BuildahCommand::rm(container));
    const std::scoped_lock lock(mutex_);
    std::erase(containers_, container);
}

void BuildRun::remove_temporaries() {
    // Newest first; the images go after the containers, which may still use them.
    while (true) {
        std::string container;
        {
            const std::scoped_lock lock(mutex_);
            if (containers_.empty()) {
                break;
            }
            container = containers_.back();
        }
        remove_container(std::move(container));
    }
    // A stage is recorded under its name and its index: each image goes once.
    const std::set<std::string> images(std::views::values(built_.images).begin(),
                                       std::views::values(built_.images).end());
    for (const std::string& image : images) {
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi(image));
    }
    built_ = {};
}

void BuildRun::remove_final_image() {
    if (final_image_) {
        // By id and forced: the tags applied so far go with it.
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi_force(*final_image_));
        final_image_.reset();
    }
}

}  // namespace kelvo::builder
