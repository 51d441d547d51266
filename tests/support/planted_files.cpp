/*
 * Helpers that put files, read-only files and leftover socket files in place for a test, and that
 * inspect a folder's contents afterwards. File writing and folder listing come from the platform
 * layer; the rest uses std::filesystem and POSIX calls.
 */
#include "support/planted_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace wexolt::test_support {

namespace fs = std::filesystem;

void Plant(const std::string& path, std::string_view bytes) {
  // A bare file name has an empty parent, so no folder is created for it.
  if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) {
    fs::create_directories(parent);
  }
  WriteFileBytes(path, bytes);
}

// Mode 0444 leaves read permission for everyone and write permission for no one; a failure reports
// the path.
void MakeReadOnly(const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0) << path; }

void PlantSocket(const std::string& path) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(descriptor, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for a terminating zero, which the zero-initialised address supplies, so
  // the path must be strictly shorter than the field.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size());
  // bind creates the socket file; closing the descriptor afterwards leaves that file behind with
  // nothing listening on it.
  ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << path;
  ::close(descriptor);
}

bool IsWritable(const std::string& path) {
  struct stat status {};
  // lstat looks at a symbolic link itself rather than its target, and only the owner's write bit
  // is checked.
  return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

bool Exists(const std::string& path) {
  std::error_code error;
  // Errors go to the error_code instead of throwing; a lookup failure other than absence yields a
  // status other than not_found, so the path counts as existing.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> PathsBelow(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  // With an error_code, a folder that cannot be opened yields no paths instead of throwing.
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    std::string path = entry.path().lexically_relative(folder).string();
    // Folders get a trailing "/", so a folder "a" appears as "a/" next to "a/b".
    if (entry.is_directory()) path += "/";
    paths.push_back(std::move(path));
  }
  // Sorting gives an order that does not depend on the order of directory iteration.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace wexolt::test_support
