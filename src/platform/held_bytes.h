#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace wexolt::platform {

// The bytes a file really takes on its disk, holes left out: its allocated blocks, which the
// system counts in units of 512 bytes whatever the file system's block size, at most its length.
inline std::uint64_t HeldBytesOf(const struct stat& status) {
  if (status.st_size <= 0 || status.st_blocks <= 0) {
    return 0;
  }
  return std::min(static_cast<std::uint64_t>(status.st_size),
                  static_cast<std::uint64_t>(status.st_blocks) * 512);
}

}  // namespace wexolt::platform
