#include "ui/program.h"

#include <wx/app.h>

#include <cstdio>
#include <cstdlib>

#include "platform/automation/automation_registry.h"
#include "platform/desktop/desktop.h"
#include "platform/office/word_server.h"
#include "platform/stop_signal.h"
#include "ui/application.h"

namespace wexolt {

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      return true;
    }
  }
  return false;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // Without a display the toolkit would fail in its own words, or wait; say it plainly instead.
  if (!HasDisplay()) {
    std::fputs(
        "Wexolt for Word needs a graphical display, and there is none: neither DISPLAY nor "
        "WAYLAND_DISPLAY is set.\n",
        stderr);
    return 1;
  }
  platform::InstallStopSignalHandlers();
  // The word processor serves the program when LibreOffice's writer is installed.
  platform::RegisterWordServer(platform::SystemAutomationRegistry(), platform::SystemDesktop());
  wxApp::SetInstance(new CTorvaneQuarelForWordApp);
  const int exitCode = wxEntry(argc, argv);
  platform::UnregisterWordServer(platform::SystemAutomationRegistry());
  return exitCode;
}

}  // namespace wexolt
