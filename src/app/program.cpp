#include "app/program.h"

#include <cstdio>

namespace wexolt {

int RunProgram(int /*argc*/, char** /*argv*/) {
  std::puts("Wexolt for Word: the main window is not built yet; nothing to show.");
  return 0;
}

}  // namespace wexolt
