#include "child_exit.hpp"

#include <sys/wait.h>

#include <cerrno>

namespace kelvo::platform {

std::expected<int, SystemError> await_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(SystemError::from_errno(errno));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kelvo::platform
