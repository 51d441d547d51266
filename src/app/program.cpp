#include "app/program.h"

#include <cstdio>

#include "platform/automation_registry.h"
#include "platform/desktop.h"
#include "platform/office/word_server.h"

namespace wexolt {

int RunProgram(int /*argc*/, char** /*argv*/) {
  // The word processor serves the program when LibreOffice's writer is installed.
  platform::RegisterWordServer(platform::SystemAutomationRegistry(), platform::SystemDesktop());
  std::puts("Wexolt for Word: the main window is not built yet; nothing to show.");
  platform::UnregisterWordServer(platform::SystemAutomationRegistry());
  return 0;
}

}  // namespace wexolt
