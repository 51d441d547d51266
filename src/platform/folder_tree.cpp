#include "platform/folder_tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace wexolt::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The folders nearest the top stay open while the walk is below them; deeper ones are closed on
// the way down and found again through "..", so no depth holds more descriptors than this.
constexpr std::size_t kHeldLevels = 128;
constexpr std::size_t kListingBytes = 32 * 1024;

struct SubFolder {
  std::string name;
  ino_t inode = 0;
  // Whether its listing is read until the system says it has ended.
  bool readToEnd = false;
};

// A folder on the way down: the sub-folders still to empty, who it is, so that the walk can tell
// it from another folder when it climbs back through "..", and its descriptor while it is held.
struct Level {
  std::string name;
  ino_t inode = 0;
  std::vector<SubFolder> pending;
  int descriptor = -1;
  bool readToEnd = false;
};

// Removes a non-folder from the open folder; false when the name turns out to be a folder, whose
// inode is then given. A file's own permissions play no part in its removal.
bool RemoveNonFolder(int descriptor, const char* name, ino_t* inode) {
  if (::unlinkat(descriptor, name, 0) == 0 || errno != EISDIR) {
    return true;
  }
  struct stat status {};
  if (::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)) {
    return true;
  }
  *inode = status.st_ino;
  return false;
}

// Removes the non-folders in the open folder and lists its sub-folders. Files go while the
// listing is read, so a folder of many files costs no memory for their names; a listing that
// removed something is read again, as removing may move entries the listing has not reached.
// The system fills a listing as far as it can, so one that left room for the longest entry is
// taken as the folder's end without asking again, unless the listing is to be read to its end:
// a folder that turns out not to be empty then is read again that way.
std::vector<SubFolder> EmptyOfFiles(int descriptor, std::vector<char>& listing, bool readToEnd) {
  std::vector<SubFolder> folders;
  bool removed = true;
  // A folder just opened is read from its start; a listing read again is rewound first.
  for (bool first = true; removed; first = false) {
    removed = false;
    folders.clear();
    if (!first && ::lseek(descriptor, 0, SEEK_SET) != 0) {
      break;
    }
    ssize_t got = 0;
    while ((got = ::getdents64(descriptor, listing.data(), listing.size())) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing.data() + at);
        at += entry->d_reclen;
        if (IsDotEntry(entry->d_name)) {
          continue;
        }
        ino_t inode = entry->d_ino;
        if (entry->d_type == DT_DIR || !RemoveNonFolder(descriptor, entry->d_name, &inode)) {
          folders.push_back({entry->d_name, inode});
        } else {
          removed = true;
        }
      }
      if (!readToEnd && static_cast<std::size_t>(got) + sizeof(dirent64) <= listing.size()) {
        break;
      }
    }
  }
  return folders;
}

ino_t InodeOf(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 ? status.st_ino : 0;
}

// Climbs from the open folder to the level above it, closing the folder; -1 when the folder
// reached through ".." is not the one the walk came down from.
int ClimbTo(const Level& parent, int current) {
  if (parent.descriptor >= 0) {
    ::close(current);
    return parent.descriptor;
  }
  const int climbed = ::openat(current, "..", kFolderFlags);
  ::close(current);
  if (climbed >= 0 && InodeOf(climbed) != parent.inode) {
    ::close(climbed);
    return -1;
  }
  return climbed;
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
  std::vector<char> listing(kListingBytes);
  std::vector<Level> levels;
  levels.push_back({"", InodeOf(current), EmptyOfFiles(current, listing, false)});
  while (current >= 0) {
    Level& level = levels.back();
    if (!level.pending.empty()) {
      SubFolder next = std::move(level.pending.back());
      level.pending.pop_back();
      const int child = ::openat(current, next.name.c_str(), kFolderFlags);
      if (child < 0) {
        continue;
      }
      if (levels.size() <= kHeldLevels) {
        level.descriptor = current;
      } else {
        ::close(current);
      }
      current = child;
      std::vector<SubFolder> pending = EmptyOfFiles(current, listing, next.readToEnd);
      levels.push_back(
          {std::move(next.name), next.inode, std::move(pending), -1, next.readToEnd});
      continue;
    }
    if (levels.size() == 1) {
      if (::rmdir(path.c_str()) != 0 && errno == ENOTEMPTY && !level.readToEnd) {
        level.readToEnd = true;
        ::lseek(current, 0, SEEK_SET);
        level.pending = EmptyOfFiles(current, listing, true);
        continue;
      }
      break;
    }
    SubFolder emptied{std::move(level.name), level.inode, true};
    const bool readToEnd = level.readToEnd;
    levels.pop_back();
    current = ClimbTo(levels.back(), current);
    levels.back().descriptor = -1;
    if (current >= 0 && ::unlinkat(current, emptied.name.c_str(), AT_REMOVEDIR) != 0 &&
        errno == ENOTEMPTY && !readToEnd) {
      levels.back().pending.push_back(std::move(emptied));
    }
  }
  // A walk that lost its way leaves the held folders open.
  for (const Level& level : levels) {
    if (level.descriptor >= 0) {
      ::close(level.descriptor);
    }
  }
  if (current >= 0) {
    ::close(current);
  }
}

}  // namespace wexolt::platform
