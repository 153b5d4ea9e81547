/*
 * Makes working containers on one background thread, started at the first request, which takes
 * queued (position, image) pairs in order, calls `create_` for each and keeps the result in
 * `made_`. All state is shared under `mutex_`; `changed_` wakes the worker on new requests and
 * wakes `take` when a container is finished. `started` and `take` drop a position's queued
 * request, so the worker never begins one for a stage already running.
 */
#include "container_prefetch.hpp"

namespace kelvo::builder {

void ContainerPrefetch::request(std::size_t position, const std::string& image) {
    const std::scoped_lock lock(mutex_);
    if (stopped_ || started_.contains(position) || !asked_.insert(position).second) {
        return;
    }
    queue_.emplace_back(position, image);
    if (!worker_.joinable()) {
        worker_ = std::jthread([this](const std::stop_token& stop) { make(stop); });
    }
    changed_.notify_all();
}

void ContainerPrefetch::started(std::size_t position) {
    const std::scoped_lock lock(mutex_);
    started_.insert(position);
    std::erase_if(queue_, [&](const auto& queued) { return queued.first == position; });
}

std::optional<std::string> ContainerPrefetch::take(std::size_t position) {
    std::unique_lock lock(mutex_);
    started_.insert(position);
    std::erase_if(queue_, [&](const auto& queued) { return queued.first == position; });
    // The request was removed above, so after this wait the container is either in `made_` or will
    // never be made.
    changed_.wait(lock, [&] { return making_ != position; });
    const auto made = made_.find(position);
    if (made == made_.end()) {
        return std::nullopt;
    }
    std::string container = std::move(made->second);
    made_.erase(made);
    return container;
}

void ContainerPrefetch::stop() {
    {
        const std::scoped_lock lock(mutex_);
        stopped_ = true;
    }
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    const std::scoped_lock lock(mutex_);
    queue_.clear();
}

void ContainerPrefetch::make(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    // The wait returns false once stop is requested, which ends the worker.
    while (changed_.wait(lock, stop, [&] { return !queue_.empty(); })) {
        auto [position, image] = std::move(queue_.front());
        queue_.pop_front();
        making_ = position;
        // The lock stays released during create_ so that request and take are not held up behind
        // it.
        lock.unlock();
        auto created = create_(image);
        lock.lock();
        making_.reset();
        if (created) {
            made_.insert_or_assign(position, std::move(*created));
        }
        changed_.notify_all();
    }
}

}  // namespace kelvo::builder
