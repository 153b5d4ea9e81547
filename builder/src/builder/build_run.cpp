// The stages of a build, then the final image with its tags and push; removing what the build
// made on the way.

#include "build_run.hpp"

#include <algorithm>
#include <condition_variable>
#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <string_view>
#include <thread>

#include "image_names.hpp"
#include "kelvo/builder/buildah/auth_file.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

// The `BuildPlanned` event listing each stage's name, written base and instruction count goes out
// before anything runs. A failure to open the cache only warns, and the build then runs without
// it.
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
    // When the cache holds the whole last stage, its image is the result and nothing is committed.
    // `final_image_` stays unset then, so `remove_final_image` leaves that cache image alone.
    auto image_id =
        final_cached_image_ ? Result<std::string>(*final_cached_image_) : commit_final();
    if (!image_id) {
        return image_id;
    }
    // Tags come after the commit because the commit already gave the image its first name.
    if (auto tagged = apply_tags(*image_id); !tagged) {
        return std::unexpected(std::move(tagged.error()));
    }
    return image_id;
}

// The calling thread holds `mutex` and only schedules: it starts a worker for each ready stage up
// to `jobs`, then waits on `changed`. Workers update `progress`, `running` and `failure` under the
// same mutex.
Result<void> BuildRun::run_stages(const BuildPlan& plan) {
    enum class Progress { Waiting, Running, Done };
    const std::size_t count = plan.stages.size();
    const std::size_t jobs = this->jobs();
    std::vector<Progress> progress(count, Progress::Waiting);
    std::optional<BuildError> failure;
    std::size_t running = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::jthread> workers;

    // Called with `mutex` held; a stage with no dependencies is ready at once.
    const auto ready = [&](std::size_t position) {
        return std::ranges::all_of(plan.dependencies.at(position), [&](std::size_t earlier) {
            return progress[earlier] == Progress::Done;
        });
    };
    // Whether every stage that may read `earlier` has run.
    const auto read_by_all_run = [&](std::size_t earlier) {
        // Only stages after `earlier` are searched, as a stage's dependencies are positions before
        // it.
        for (std::size_t later = earlier + 1; later < count; ++later) {
            if (progress[later] != Progress::Done &&
                std::ranges::find(plan.dependencies.at(later), earlier) !=
                    plan.dependencies.at(later).end()) {
                return false;
            }
        }
        return true;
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
            // The worker captures this function's locals by reference. That is sound only because
            // `workers.clear()` joins every thread before those locals go out of scope.
            workers.emplace_back([&, position] {
                // `run_stage` runs without `mutex`, so stages run at the same time; the last
                // position is the one committed as the final image.
                auto done = run_stage(plan, plan.stages[position], position, position + 1 == count);
                const std::scoped_lock finished(mutex);
                --running;
                if (done) {
                    progress[position] = Progress::Done;
                    // A finished stage may have been the last reader of an earlier stage, whose
                    // kept container can then go while the build goes on.
                    for (const std::size_t earlier : plan.dependencies.at(position)) {
                        if (read_by_all_run(earlier)) {
                            release_kept_container(earlier);
                        }
                    }
                } else {
                    // The stages stopped because of this failure report Cancelled: the first
                    // real reason wins.
                    if (!failure || (failure->is<BuildError::Cancelled>() &&
                                     !done.error().is<BuildError::Cancelled>())) {
                        failure = std::move(done.error());
                    }
                    // The stop reaches the other stages' buildah commands through the token
                    // `executor_` was made with, which is why they then report Cancelled.
                    stop_.request_stop();
                }
                // Wakes the scheduler to start newly ready stages or to finish.
                changed.notify_all();
            });
        }
        const bool all_done =
            std::ranges::all_of(progress, [](Progress state) { return state == Progress::Done; });
        // The loop leaves only when no worker is running, so after a failure it still waits for
        // the stopped stages to end.
        if (running == 0 && (failure || all_done)) {
            break;
        }
        // `wait` releases `mutex` while blocked, letting workers record their outcome.
        changed.wait(lock);
    }
    // The lock is released before joining, as each worker needs `mutex` to finish; jthread
    // destructors join in `clear`.
    lock.unlock();
    workers.clear();
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return {};
}

std::size_t BuildRun::jobs() const {
    // With `jobs` at zero, the hardware thread count is used. `hardware_concurrency` may return 0,
    // so it is raised to at least 1.
    return options_.jobs > 0 ? options_.jobs : std::max(1U, std::thread::hardware_concurrency());
}

// If the index cannot be read, `cache_` stays empty and the ignore file is not read. If only the
// ignore file fails, the cache is used with `ignore_rules_` empty.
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
    // A copy taken under the lock, so the caller sees a consistent moment even while other stages
    // add to `built_`.
    const std::scoped_lock lock(mutex_);
    return built_;
}

Result<std::string> BuildRun::commit(const std::string& container, const std::string& image) {
    return committed_id(executor_.execute_checked(
        buildah::BuildahCommand::commit(container, image, options_.format, false)));
}

Result<std::string> BuildRun::commit_unnamed(const std::string& container) {
    return committed_id(executor_.execute_checked(
        buildah::BuildahCommand::commit_unnamed(container, options_.format)));
}

Result<std::string> BuildRun::committed_id(Result<buildah::CommandOutput> committed) {
    if (!committed) {
        return std::unexpected(std::move(committed.error()));
    }
    // Buildah prints the id with a trailing newline; only the trimmed text is kept.
    return std::string(platform::trim_white_space(committed->stdout_text));
}

// By value: the caller's text may be the very element that is erased.
void BuildRun::remove_container(std::string container) {
    (void)cleanup_executor_.execute(buildah::BuildahCommand::rm(container));
    // The container is dropped from the list whatever the outcome of `rm`, so cleanup does not try
    // it again.
    const std::scoped_lock lock(mutex_);
    std::erase(containers_, container);
}

void BuildRun::release_kept_container(std::size_t position) {
    // One job keeps to one buildah at a time: the containers go at the end, all in one call.
    if (jobs() < 2) {
        // With fewer than two jobs the method returns at once, and `remove_temporaries` removes
        // the container later with the rest.
        return;
    }
    const std::scoped_lock lock(mutex_);
    const auto kept = kept_containers_.find(position);
    if (kept == kept_containers_.end()) {
        return;
    }
    // The removal runs on its own thread so the finishing stage is not held up. It blocks on
    // `mutex_` until this scope ends, and it copies the name before the map entry is erased.
    removals_.emplace_back([this, container = kept->second] { remove_container(container); });
    kept_containers_.erase(kept);
}

void BuildRun::remove_temporaries() {
    // Stopping prefetch first means no container is made ahead while the others are being removed.
    prefetch_.stop();
    std::vector<std::jthread> removals;
    {
        const std::scoped_lock lock(mutex_);
        // The threads are swapped out under the lock and joined outside it, because each removal
        // takes `mutex_` itself.
        removals.swap(removals_);
    }
    removals.clear();
    // All in one call, newest first (buildah goes on past one it cannot remove); the images go
    // after the containers, which may still use them.
    std::vector<std::string> containers;
    {
        const std::scoped_lock lock(mutex_);
        // Reversed, so the newest container is removed first.
        containers.assign(containers_.rbegin(), containers_.rend());
        containers_.clear();
    }
    if (!containers.empty()) {
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rm(std::move(containers)));
    }
    // A stage is recorded under its name and its index: each image goes once.
    std::set<std::string> images(std::views::values(built_.images).begin(),
                                 std::views::values(built_.images).end());
    // Cache names given for this build only go with the intermediate images; the set removes each
    // image once.
    images.insert(temporary_names_.begin(), temporary_names_.end());
    temporary_names_.clear();
    for (const std::string& image : images) {
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi(image));
    }
    // Clearing `built_` means a second call finds no images to remove again.
    built_ = {};
}

void BuildRun::remove_final_image() {
    // `final_image_` is set only once `commit_final` has succeeded, so a cancellation before that
    // removes nothing here.
    if (final_image_) {
        // By id and forced: the tags applied so far go with it.
        (void)cleanup_executor_.execute(buildah::BuildahCommand::rmi_force(*final_image_));
        final_image_.reset();
    }
}

Result<std::string> BuildRun::commit_final() {
    const std::string name = final_image_name();
    // `final_base_` is set only when the final container was made from a cache image.
    if (final_base_) {
        // Made from a cache image, the container would name that image as the final image's
        // base; it names the stage's base, as without the cache.
        auto named = executor_.execute_checked(buildah::BuildahCommand::config(
            final_container_,
            {{"--annotation", "org.opencontainers.image.base.name=" + final_base_->first},
             {"--annotation", "org.opencontainers.image.base.digest=" + final_base_->second}},
            false));
        if (!named) {
            return std::unexpected(std::move(named.error()));
        }
    }
    auto command =
        buildah::BuildahCommand::commit(final_container_, name, options_.format, options_.squash);
    // The container goes with the commit: one process less.
    command.args.insert(command.args.begin() + 1, "--rm");
    auto image_id = committed_id(executor_.execute_checked(command));
    // On success the container is already gone, so it is dropped from `containers_`. On failure it
    // stays listed and `remove_temporaries` removes it.
    if (image_id) {
        {
            const std::scoped_lock lock(mutex_);
            std::erase(containers_, final_container_);
        }
        final_image_ = *image_id;
        final_name_ = name;
        log::info(kBuilderLogTarget, "Committed final image: {} ({})", name, *image_id);
        // The final image is named in the cache under the last stage's key only when that stage
        // could be keyed.
        if (final_key_) {
            name_in_cache(*image_id, *final_key_);
        }
    }
    return image_id;
}

std::string BuildRun::final_image_name() const {
    return options_.tags.empty() ? default_image_name() : options_.tags.front();
}

Result<void> BuildRun::apply_tags(const std::string& image_id) {
    // The commit gave the image its first tag.
    for (std::size_t i = 1; i < options_.tags.size(); ++i) {
        const std::string& tag = options_.tags[i];
        if (auto tagged = executor_.execute_checked(buildah::BuildahCommand::tag(image_id, tag));
            !tagged) {
            return std::unexpected(std::move(tagged.error()));
        }
        log::debug(kBuilderLogTarget, "Applied tag: {}", tag);
    }
    return {};
}

Result<void> BuildRun::push_tags() {
    for (const std::string& tag : options_.tags) {
        std::optional<buildah::AuthFile> auth;
        if (options_.registry_auth) {
            // An auth file is made for each tag from the given credentials; it lives only until
            // the end of this iteration.
            auto created = buildah::AuthFile::create(tag, *options_.registry_auth);
            if (!created) {
                return std::unexpected(std::move(created.error()));
            }
            auth = std::move(*created);
        }
        // Without credentials of our own, buildah uses the user's login (its default auth
        // file, or REGISTRY_AUTH_FILE).
        const auto command =
            auth ? buildah::BuildahCommand::push(tag, *auth) : buildah::BuildahCommand::push(tag);
        send_event(options_.event_sender, Output{.line = "Pushing " + tag});
        auto pushed = executor_.execute_streaming(command, options_.event_sender);
        // Pushing stops at the first failure; tags pushed before it stay pushed.
        if (!pushed) {
            return std::unexpected(std::move(pushed.error()));
        }
        // A push that ran but exited non-zero becomes a `BuildahExecution` error carrying the
        // command line and its stderr.
        if (pushed->exit_code != 0) {
            return std::unexpected(BuildError::BuildahExecution{
                .command = command.to_command_string(),
                .exit_code = pushed->exit_code,
                .stderr_text = std::move(pushed->stderr_text),
            });
        }
        log::info(kBuilderLogTarget, "Pushed image: {}", tag);
    }
    return {};
}

std::vector<std::string> BuildRun::image_names() const {
    // With no tags, the one name is the one `commit_final` used; it is empty when the image came
    // whole from the cache.
    return options_.tags.empty() ? std::vector<std::string>{final_name_} : options_.tags;
}

std::optional<std::string> BuildRun::image_size(const std::string& image_id) const {
    auto command = buildah::BuildahCommand::subcommand("images");
    command.args.insert(command.args.end(), {"--noheading", "--format", "{{.Size}}", image_id});
    auto listed = executor_.execute(command);
    // Any failure yields no size rather than an error, as the size is only reported.
    if (!listed || listed->exit_code != 0) {
        return std::nullopt;
    }
    // An image with several names is listed once for each.
    const std::string_view first_line =
        std::string_view(listed->stdout_text).substr(0, listed->stdout_text.find('\n'));
    const std::string size{platform::trim_white_space(first_line)};
    if (size.empty()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace kelvo::builder
