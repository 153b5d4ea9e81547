#pragma once
// Awaiting a child that this process started.

#include <sys/types.h>

#include <expected>
#include <kelvo/platform/system_error.hpp>

namespace kelvo::platform {

// Blocks until `pid` ends and reaps it; the exit code, or -1 when a signal ended it.
std::expected<int, SystemError> await_exit(pid_t pid);

// A descriptor that becomes readable when `pid` ends, or -1 (kernels before 5.3 have none).
int open_pidfd(pid_t pid);

}  // namespace kelvo::platform
