#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <string>

namespace wexolt::platform {

bool LeavesFreeSpaceMargin(std::string_view folder, std::uint64_t bytes) {
  struct statvfs status {};
  const std::string path = folder.empty() ? std::string(".") : std::string(folder);
  if (::statvfs(path.c_str(), &status) != 0) {
    return true;
  }
  // Counted as the user has it: the blocks kept back for the superuser are not free to us.
  const std::uint64_t blockSize = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
  std::uint64_t free = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(status.f_bavail), blockSize, &free)) {
    free = UINT64_MAX;
  }
  return free >= kFreeSpaceMargin && free - kFreeSpaceMargin >= bytes;
}

}  // namespace wexolt::platform
