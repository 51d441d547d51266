#pragma once

namespace wexolt {

// The program's name: the main window's title and the caption of every message box.
inline constexpr char kProgramName[] = "Wexolt for Word";

}  // namespace wexolt
