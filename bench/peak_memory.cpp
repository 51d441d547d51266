#include "peak_memory.h"

#include <fstream>
#include <string>

namespace wexolt::bench {

void ResetPeakMemory() {
  // Writing 5 here resets the "VmHWM" peak of this process.
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::int64_t PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      return std::stoll(line.substr(6));
    }
  }
  return 0;
}

}  // namespace wexolt::bench
