#include "platform/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace wexolt::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct SubFolder {
  std::string name;
  ino_t inode = 0;
};

// A folder on the way down: the sub-folders still to empty, and who it is, so that its parent
// can be told from another folder when the walk climbs back through "..".
struct Level {
  std::string name;
  ino_t inode = 0;
  std::vector<SubFolder> pending;
};

// Removes the non-folders in the open folder and lists its sub-folders. Takes the descriptor.
std::vector<SubFolder> EmptyOfFiles(int descriptor) {
  std::vector<SubFolder> folders;
  const int listing = ::dup(descriptor);
  DIR* directory = listing < 0 ? nullptr : ::fdopendir(listing);
  if (directory == nullptr) {
    if (listing >= 0) {
      ::close(listing);
    }
    return folders;
  }
  while (const dirent* entry = ::readdir(directory)) {
    if (IsDotEntry(entry->d_name)) {
      continue;
    }
    if (entry->d_type == DT_DIR) {
      folders.push_back({entry->d_name, entry->d_ino});
      continue;
    }
    if (entry->d_type != DT_LNK) {
      struct stat status {};
      if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        folders.push_back({entry->d_name, status.st_ino});
        continue;
      }
      if (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
        ::fchmodat(descriptor, entry->d_name, (status.st_mode & 07777) | S_IWUSR, 0);
      }
    }
    ::unlinkat(descriptor, entry->d_name, 0);
  }
  ::closedir(directory);
  return folders;
}

ino_t InodeOf(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 ? status.st_ino : 0;
}

}  // namespace

void RemoveFolderTree(std::string_view folder) {
  if (folder.empty()) {
    return;
  }
  const std::string path = WithoutTrailingSeparator(folder);
  int current = ::open(path.c_str(), kFolderFlags);
  if (current < 0) {
    return;
  }
  // Only the folder being emptied is open: the walk goes down by name and climbs back through
  // "..", checking it reached the folder it came from, so no depth holds more descriptors.
  std::vector<Level> levels;
  levels.push_back({"", InodeOf(current), EmptyOfFiles(current)});
  while (true) {
    Level& level = levels.back();
    if (!level.pending.empty()) {
      SubFolder next = std::move(level.pending.back());
      level.pending.pop_back();
      const int child = ::openat(current, next.name.c_str(), kFolderFlags);
      if (child < 0) {
        continue;
      }
      ::close(current);
      current = child;
      std::vector<SubFolder> pending = EmptyOfFiles(current);
      levels.push_back({std::move(next.name), next.inode, std::move(pending)});
      continue;
    }
    if (levels.size() == 1) {
      break;
    }
    const std::string emptied = std::move(level.name);
    levels.pop_back();
    const int parent = ::openat(current, "..", kFolderFlags);
    ::close(current);
    current = parent;
    if (current < 0 || InodeOf(current) != levels.back().inode) {
      break;
    }
    ::unlinkat(current, emptied.c_str(), AT_REMOVEDIR);
  }
  if (current >= 0) {
    ::close(current);
  }
  if (levels.size() == 1) {
    ::rmdir(path.c_str());
  }
}

}  // namespace wexolt::platform
