#pragma once

#include "platform/desktop/desktop.h"

namespace wexolt {

// One tick of the pop-up timer: asks the word processor's pop-ups "Show Repairs" and
// "Microsoft Office Word" to close and hides its main window (class "OpusApp"). Each step
// handles at most the first window found; the next tick takes the next one.
void CloseWordPopups(platform::Desktop& desktop);

}  // namespace wexolt
