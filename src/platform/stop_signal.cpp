#include "platform/stop_signal.h"

#include <signal.h>

#include <atomic>

namespace wexolt::platform {

namespace {

std::atomic<bool> g_stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void NoteStopSignal(int /*signal*/) { g_stopSignalled.store(true); }

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: a read or write cut short would count as a failed one.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signal, &action, nullptr);
  }
}

bool StopSignalled() { return g_stopSignalled.load(); }

}  // namespace wexolt::platform
