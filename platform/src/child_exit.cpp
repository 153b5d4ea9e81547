/*
 * Blocks in waitpid until the given child ends, retrying when a signal interrupts the wait, and
 * opens a pidfd through the raw system call.
 */
#include "child_exit.hpp"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kelvo::platform {

std::expected<int, SystemError> await_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(SystemError::from_errno(errno));
        }
    }
    // Without WUNTRACED, waitpid returns only for an ended child, so any status other than a
    // normal exit is a signal death and becomes -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Through syscall(): glibc 2.36 declares pidfd_open without C linkage.
int open_pidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace kelvo::platform
