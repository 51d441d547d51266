/*
 * Moves a file by a no-replace rename, and falls back to copy-then-remove only when errno says the
 * paths lie on different file systems.
 */
#include "platform/file_move.h"

#include <cerrno>

#include "platform/file_copy.h"
#include "platform/file_system.h"

namespace wexolt::platform {

bool MoveFileWithoutReplacing(std::string_view from, std::string_view to) {
  if (RenameWithoutReplacing(from, to)) {
    return true;
  }
  if (errno != EXDEV) {
    return false;
  }
  if (!CopyFile(from, to, true)) {
    return false;
  }
  RemoveFile(from);
  return true;
}

}  // namespace wexolt::platform
