/*
 * Wraps one folder descriptor, opened with O_DIRECTORY and O_NOFOLLOW, and resolves names through
 * the *at calls against it. Moves hand the descriptor over and leave -1 behind, so exactly one
 * object ever closes it.
 */
#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/path_text.h"

namespace wexolt::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

Folder::~Folder() { Close(); }

Folder::Folder(Folder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this check a self-move would close the folder, then take back the -1 just stored,
  // losing the open folder.
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

bool Folder::Open(std::string_view path) {
  Close();
  // A trailing separator would make the system follow a link in the last component.
  descriptor_ = ::open(WithoutTrailingSeparator(path).c_str(), kFolderFlags);
  return descriptor_ >= 0;
}

bool Folder::OpenBelow(const Folder& parent, std::string_view relativePath) {
  // The new descriptor is opened before Close, so a parent that is this very object is still open
  // when openat runs.
  const int descriptor =
      ::openat(parent.descriptor_, WithoutTrailingSeparator(relativePath).c_str(), kFolderFlags);
  Close();
  descriptor_ = descriptor;
  return descriptor_ >= 0;
}

void Folder::Close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    // Resetting to -1 stops a second Close or the destructor from closing a number the system may
    // since have handed out again.
    descriptor_ = -1;
  }
}

bool Folder::MakeFolder(std::string_view name) const {
  return ::mkdirat(descriptor_, std::string(name).c_str(), 0777) == 0;
}

std::optional<EntryKind> Folder::KindOf(std::string_view name) const {
  struct stat status {};
  // AT_SYMLINK_NOFOLLOW makes a link report kLink rather than the kind of its target.
  if (::fstatat(descriptor_, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return EntryKindOf(status.st_mode);
}

bool Folder::RemoveFile(std::string_view name) const {
  // Flag 0 makes unlinkat refuse a folder, so only files and links are removed.
  return ::unlinkat(descriptor_, std::string(name).c_str(), 0) == 0;
}

}  // namespace wexolt::platform
