#include "support/planted_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace wexolt::test_support {

namespace fs = std::filesystem;

void Plant(const std::string& path, std::string_view bytes) {
  if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) {
    fs::create_directories(parent);
  }
  WriteFileBytes(path, bytes);
}

void MakeReadOnly(const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0) << path; }

bool IsWritable(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    names.push_back(entry.name);
  }
  return names;
}

}  // namespace wexolt::test_support
