/*
 * Gives UniqueFd a reset that closes any held descriptor before adopting another.
 */
#include <unistd.h>

#include <kelvo/platform/unique_fd.hpp>

namespace kelvo::platform {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

}  // namespace kelvo::platform
