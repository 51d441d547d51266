#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace wexolt::platform {

namespace {

bool OwnerMayWrite(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

// Whether another open description holds a write lock on any byte of the file. Locks of this
// kind are asked about per open description, so a lock that this very program took through
// another descriptor counts as well.
bool HasForeignWriteLock(int descriptor) {
  struct flock query {};
  query.l_type = F_RDLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;  // to the end of the file, however long it grows
  return ::fcntl(descriptor, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

// Another program holding the file without sharing keeps an exclusive advisory lock on it: a
// whole-file lock or a write lock on some of its bytes. A file that cannot even be opened to ask
// counts as held.
bool IsHeldWithoutSharing(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    return true;
  }
  const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 || HasForeignWriteLock(descriptor);
  // Closing drops the shared lock taken just now.
  ::close(descriptor);
  return held;
}

}  // namespace

bool OpenForSoleWriting(File& file, std::string_view path) {
  file.Close();
  const std::string text(path);
  if (!OwnerMayWrite(text) || !file.Open(path, OpenMode::kReadWrite)) {
    return false;
  }
  if (IsHeldWithoutSharing(text)) {
    file.Close();
    return false;
  }
  return true;
}

bool OpenForReadingUnlessHeld(File& file, std::string_view path) {
  file.Close();
  if (!file.Open(path, OpenMode::kRead)) {
    return false;
  }
  if (IsHeldWithoutSharing(std::string(path))) {
    file.Close();
    return false;
  }
  return true;
}

}  // namespace wexolt::platform
