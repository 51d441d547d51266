/*
 * Finds the scratch folder of the current user under the temporary root, and makes named folders
 * inside it. GetPrivateTempFolder makes the folder, then checks without following links that it is
 * a real folder owned by the effective user. MakeScratchFolder works through its opened parent
 * folder, so the name is judged and made relative to that folder.
 */
#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/folder.h"
#include "platform/path_text.h"

namespace wexolt::platform {

namespace {

std::string SharedTempRoot() {
  const char* root = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored as well as a missing one.
  if (root == nullptr || root[0] != kPathSeparator) {
    return "/tmp";
  }
  return WithoutTrailingSeparator(root);
}

// A real folder of ours, closed to everybody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat status {};
  // lstat does not follow a link, so a symbolic link at the name fails the folder test.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return false;
  }
  // Group or other permission bits are cleared; if that fails, the folder is refused.
  if ((status.st_mode & 077) != 0 &&
      ::fchmodat(AT_FDCWD, path.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  return true;
}

}  // namespace

std::string GetPrivateTempFolder() {
  std::string folder = WithTrailingSeparator(SharedTempRoot()) + "wexolt-for-word-" +
                       std::to_string(::geteuid());
  ::mkdir(folder.c_str(), 0700);
  if (!IsPrivateFolder(folder)) {
    return {};
  }
  return folder + kPathSeparator;
}

bool MakeScratchFolder(std::string_view path) {
  const std::string folder = WithoutTrailingSeparator(path);
  const std::string name = GetFileNameFromPath(folder);
  Folder above;
  // The name equals the whole path when the path holds no separator, and such a path is refused.
  if (name.empty() || name == folder || !above.Open(GetFolderFromPath(folder))) {
    return false;
  }
  if (above.KindOf(name) == EntryKind::kLink) {
    above.RemoveFile(name);
  }
  above.MakeFolder(name);
  // Success is judged by what stands at the name afterwards, so a real folder already there
  // counts.
  return above.KindOf(name) == EntryKind::kFolder;
}

}  // namespace wexolt::platform
