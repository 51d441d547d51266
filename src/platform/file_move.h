#pragma once

#include <string_view>

namespace wexolt::platform {

// Moves a file to a new name, refusing when anything already stands there. Within one file
// system it is a rename; across file systems the file is copied and the original removed, and a
// copy that cannot be finished leaves no target behind. The original stays when the move fails.
bool MoveFileWithoutReplacing(std::string_view from, std::string_view to);

}  // namespace wexolt::platform
