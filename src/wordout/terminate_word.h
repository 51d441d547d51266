#pragma once

#include <string_view>

#include "platform/desktop/desktop.h"

namespace wexolt {

using platform::kWordWindowClass;

// Each pass ends one instance and only a few ever run at once; the bound stops a window that
// outlives its process, or a process we may not end, from keeping us here for good.
inline constexpr int kMaxTerminatePasses = 16;

// Ends every process that owns a main window of the word processor.
void TerminateWord(platform::Desktop& desktop = platform::SystemDesktop());

// Ends the process behind firstWindow, then the owner of each further window of windowClass, for a
// bounded number of passes so that a window that outlives its process cannot hold the caller.
void TerminateWordProcesses(platform::Desktop& desktop, platform::WindowHandle firstWindow,
                            std::string_view windowClass);

}  // namespace wexolt
