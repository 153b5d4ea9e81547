/*
 * Runs a task on a detached thread that is never joined. A failure to create the thread arrives as
 * std::system_error and is returned as a SystemError with its code.
 */
#include <kelvo/platform/task_runner.hpp>
#include <system_error>
#include <thread>

namespace kelvo::platform {

std::expected<void, SystemError> TaskRunner::spawn(std::function<void()> task) {
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(SystemError::from_errno(error.code().value()));
    }
    return {};
}

}  // namespace kelvo::platform
