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

// Another program holding the file without sharing keeps an exclusive advisory lock on it. A
// file that cannot even be opened to ask counts as held.
bool IsHeldWithoutSharing(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    return true;
  }
  const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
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

}  // namespace wexolt::platform
