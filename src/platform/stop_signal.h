#pragma once

namespace wexolt::platform {

// Termination asked of the program by SIGTERM, SIGINT or SIGHUP. The handlers only note it; the
// run loop stops before its next file and the engines' long scans end early, and every engine
// then clears its scratch as it does when a run is stopped, before the program ends.
void InstallStopSignalHandlers();

// Whether one of the signals has arrived.
bool StopSignalled();

}  // namespace wexolt::platform
