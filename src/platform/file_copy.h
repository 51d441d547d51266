#pragma once

#include <string_view>

namespace wexolt::platform {

// Copies a regular file through one stream window. With failIfExists the copy is refused when
// anything stands at the target; otherwise a file there is replaced. A copy that cannot be
// finished, for a failed read or write, is removed, so no half copy passes for a whole one.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

}  // namespace wexolt::platform
