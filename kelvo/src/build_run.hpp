#pragma once
// `kelvo build`: runs the build on its own thread while this one prints its progress and
// turns SIGINT and SIGTERM into a stop request.

#include "command_line.hpp"

namespace kelvo::tool {

// Prints the progress and the summary on standard output and errors on standard error; the
// exit status: 0 built, 1 failed, 2 usage error, 128 + the signal when stopped by one.
int run_build(const BuildRequest& request);

}  // namespace kelvo::tool
