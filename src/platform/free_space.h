#pragma once

#include <cstdint>
#include <string_view>

namespace wexolt::platform {

// What a copy must leave free on the disk it writes to: room for the rest of the run's writes,
// and for the other programs that share the disk.
inline constexpr std::uint64_t kFreeSpaceMargin = 64ull << 20;

// Whether the file system of the folder has room for that many more bytes with the margin still
// free after them. Taken as true when the system cannot tell, so that the write itself decides.
bool LeavesFreeSpaceMargin(std::string_view folder, std::uint64_t bytes);

}  // namespace wexolt::platform
