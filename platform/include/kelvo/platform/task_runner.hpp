#pragma once
// Starts detached background tasks. Created once at start-up and handed to whoever starts
// work that must outlive the current call, such as a build.

#include <expected>
#include <functional>
#include <kelvo/platform/system_error.hpp>

namespace kelvo::platform {

class TaskRunner {
  public:
    // Runs `task` on a thread of its own that nobody joins: a task still running when the
    // program ends is abandoned. An exception escaping `task` ends the process.
    std::expected<void, SystemError> spawn(std::function<void()> task);
};

}  // namespace kelvo::platform
