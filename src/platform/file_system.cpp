/*
 * Thin wrappers over POSIX calls for testing, changing, renaming, making and listing paths, each
 * reporting failure by a false or empty result rather than throwing. Listing opens the folder
 * without following a final link, looks up each entry against that descriptor and sorts by name.
 * EntryKindOf and IsDotEntry are also used by the folder classes that walk names through
 * descriptors.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/path_text.h"

namespace wexolt::platform {

// Only the file type bits are tested, so permission bits never change the answer; sockets, pipes
// and devices all fall to kOther.
EntryKind EntryKindOf(std::uint32_t mode) {
  if (S_ISREG(mode)) {
    return EntryKind::kFile;
  }
  if (S_ISDIR(mode)) {
    return EntryKind::kFolder;
  }
  if (S_ISLNK(mode)) {
    return EntryKind::kLink;
  }
  return EntryKind::kOther;
}

// The checks short-circuit at the terminator, so a one-character name is never read past its end;
// "..." and ".x" are not dot entries.
bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}


bool PathExists(std::string_view path) {
  struct stat status {};
  return !path.empty() && ::lstat(std::string(path).c_str(), &status) == 0;
}

bool ClearAttributes(std::string_view path) {
  const std::string pathText(path);
  struct stat status {};
  if (::lstat(pathText.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
    return false;
  }
  // Most files are writable already; a change of nothing would still cost several calls.
  if ((status.st_mode & S_IWUSR) != 0) {
    return true;
  }
  // Keeps the permission, set-id and sticky bits (mask 07777) and adds only owner write, so mode
  // 0444 becomes 0644.
  const mode_t mode = (status.st_mode & 07777) | S_IWUSR;
  return ::fchmodat(AT_FDCWD, pathText.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

bool RemoveFile(std::string_view path) { return ::unlink(std::string(path).c_str()) == 0; }

bool RenameWithoutReplacing(std::string_view from, std::string_view to) {
  const std::string fromText(from);
  const std::string toText(to);
  if (::renameat2(AT_FDCWD, fromText.c_str(), AT_FDCWD, toText.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // EINVAL means the file system does not take the flag and ENOSYS that the kernel lacks the call;
  // any other error, such as EEXIST for a taken name, is final.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A file system without the no-replace rename: a new link refuses an existing name as well.
  if (::link(fromText.c_str(), toText.c_str()) != 0) {
    return false;
  }
  // When the old name cannot be dropped, the new link is taken back so the file keeps only its
  // first name.
  if (::unlink(fromText.c_str()) != 0) {
    ::unlink(toText.c_str());
    return false;
  }
  return true;
}

// The mode is narrowed by the process umask, so 0777 with umask 022 gives 0755.
bool CreateFolder(std::string_view path) { return ::mkdir(std::string(path).c_str(), 0777) == 0; }

bool IsWritableFolder(std::string_view path) {
  const std::string text(path);
  struct stat status {};
  // stat follows a link, so a link to a folder passes; AT_EACCESS checks with the effective IDs,
  // and X_OK is asked because making an entry needs search as well as write permission.
  return ::stat(text.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         ::faccessat(AT_FDCWD, text.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool RemoveFolder(std::string_view path) { return ::rmdir(std::string(path).c_str()) == 0; }

std::optional<std::vector<FolderEntry>> ReadFolder(std::string_view folder) {
  if (folder.empty()) {
    return std::nullopt;
  }
  // A trailing separator would make the system follow a link in the last component.
  const int descriptor = ::open(WithoutTrailingSeparator(folder).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  // On success fdopendir takes over the descriptor and closedir closes it later; only on failure
  // is it closed here.
  DIR* directory = ::fdopendir(descriptor);
  if (directory == nullptr) {
    ::close(descriptor);
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  // The end of the listing and a failure both end readdir; only a failure sets errno.
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (IsDotEntry(entry->d_name)) {
      continue;
    }
    struct stat status {};
    // The lookup goes through the folder's descriptor, not its path; an entry that vanished or
    // cannot be looked at is still listed, as kOther.
    const bool known = ::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    entries.push_back({entry->d_name, known ? EntryKindOf(status.st_mode) : EntryKind::kOther});
    // fstatat or push_back may leave errno set, which would otherwise pass for a readdir failure
    // when the loop ends.
    errno = 0;
  }
  const bool complete = errno == 0;
  ::closedir(directory);
  if (!complete) {
    return std::nullopt;
  }
  // std::string comparison orders by byte value, so "B" sorts before "a".
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::vector<FolderEntry> ListFolder(std::string_view folder) {
  return ReadFolder(folder).value_or(std::vector<FolderEntry>{});
}

}  // namespace wexolt::platform
