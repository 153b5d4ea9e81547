#pragma once
// Working containers made ahead, one at a time, for stages that have not started yet: while an
// earlier stage runs, `buildah from` for a later one costs the build nothing.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

class ContainerPrefetch {
  public:
    // Makes a working container from an image and gives its name.
    using Create = std::function<Result<std::string>(const std::string& image)>;

    explicit ContainerPrefetch(Create create) : create_(std::move(create)) {}
    ContainerPrefetch(const ContainerPrefetch&) = delete;
    ContainerPrefetch& operator=(const ContainerPrefetch&) = delete;
    ~ContainerPrefetch() { stop(); }

    // Asks for a container from `image` for the stage at `position`, unless that stage has
    // started or one was asked for already.
    void request(std::size_t position, const std::string& image);
    // The stage at `position` has started: nothing more is made for it.
    void started(std::size_t position);
    // The container made for `position`, once; waits while it is being made. None when none was
    // asked for, it was not made yet, or making it failed: the stage makes its own.
    std::optional<std::string> take(std::size_t position);
    // Waits for a container being made and makes no more. What was made stays with the
    // creator, which removes it with the rest.
    void stop();

  private:
    void make(const std::stop_token& stop);

    Create create_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::pair<std::size_t, std::string>> queue_;
    std::set<std::size_t> asked_;
    std::set<std::size_t> started_;
    std::optional<std::size_t> making_;
    std::map<std::size_t, std::string> made_;
    bool stopped_ = false;
    // Last: it ends before anything it uses goes.
    std::jthread worker_;
};

}  // namespace kelvo::builder
