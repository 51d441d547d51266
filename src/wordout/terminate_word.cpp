#include "wordout/terminate_word.h"

namespace wexolt {

namespace {

// The outcome is not acted upon: a process we may not end is left alone, and the next search
// shows whether its window is still there.
void TerminateOwner(platform::Desktop& desktop, platform::WindowHandle window) {
  const platform::ProcessId owner = desktop.GetWindowProcess(window);
  if (owner != platform::kNoProcess) {
    desktop.TerminateProcess(owner, 0);
  }
}

}  // namespace

void TerminateWord(platform::Desktop& desktop) {
  const platform::WindowHandle window = desktop.FindTopLevelWindow(kWordWindowClass, {});
  if (window != platform::kNoWindow) {
    TerminateWordProcesses(desktop, window, kWordWindowClass);
  }
}

void TerminateWordProcesses(platform::Desktop& desktop, platform::WindowHandle firstWindow,
                            std::string_view windowClass) {
  platform::WindowHandle window = firstWindow;
  for (int pass = 0; pass < kMaxTerminatePasses && window != platform::kNoWindow; ++pass) {
    TerminateOwner(desktop, window);
    window = desktop.FindTopLevelWindow(windowClass, {});
  }
}

}  // namespace wexolt
