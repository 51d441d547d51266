#pragma once

#include <cstddef>

namespace wexolt::platform {

// Files and streams are read, copied and written through windows of this size, so that memory
// stays flat whatever the size of the input.
inline constexpr std::size_t kStreamWindow = 64 * 1024;

}  // namespace wexolt::platform
