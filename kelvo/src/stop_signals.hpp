#pragma once
// SIGINT and SIGTERM during a build ask it to stop instead of ending the program at once, so
// the build can end buildah and remove what it made.

namespace kelvo::tool {

// Installs the handlers; from then on the signals only record themselves.
void catch_stop_signals();

// The last stop signal received, 0 while none has been.
int received_stop_signal();

}  // namespace kelvo::tool
