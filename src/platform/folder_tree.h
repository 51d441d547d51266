#pragma once

#include <string_view>

namespace wexolt::platform {

// Removes everything below the folder, then the folder, read-only files among it; links are
// removed, never followed, and a folder path that is itself a link is
// not entered. Works through open folders, one at a time, so a deep tree costs no more per entry
// than a flat one and no depth opens more than a single folder. Failures are passed over.
void RemoveFolderTree(std::string_view folder);

}  // namespace wexolt::platform
