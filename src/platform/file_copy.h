#pragma once

#include <string_view>

namespace wexolt::platform {

// Copies a regular file through a 64 KiB window. With failIfExists the copy is refused when
// anything stands at the target; otherwise a file there is replaced. A copy that cannot be
// finished is removed, so no half copy passes for a whole one.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

}  // namespace wexolt::platform
