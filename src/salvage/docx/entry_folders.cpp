#include "salvage/docx/entry_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_times.h"
#include "platform/path_text.h"
#include "salvage/doc/folder_utils.h"

namespace wexolt {

namespace {

using platform::kPathSeparator;

constexpr std::string_view kParentComponent = "..";

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t separator = std::min(name.find(kPathSeparator, start), name.size());
    components.push_back(name.substr(start, separator - start));
    start = separator + 1;
  }
  return components;
}

}  // namespace

std::string EntryFolders::EnsureParentFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) {
    return {};
  }
  const std::vector<std::string_view> components = Components(name);
  for (const std::string_view component : components) {
    if (component == kParentComponent) {
      return {};
    }
  }
  const std::string base = platform::WithTrailingSeparator(folder);
  if (!known_.contains(base)) {
    CPathMaker().CreatePath(base);
    known_.insert(base);
  }
  std::string path = base;
  // Below a missing component nothing can stand yet, link or not: what follows is made here.
  bool mayStand = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (components[i].empty()) {
      continue;
    }
    path = platform::WithTrailingSeparator(path) + std::string(components[i]);
    const bool isFolder = i + 1 < components.size();
    if (isFolder && known_.contains(path)) {
      continue;
    }
    if (mayStand) {
      const std::optional<platform::FileStatus> status = platform::ReadFileStatus(path);
      if (status && S_ISLNK(status->mode)) {
        return {};
      }
      mayStand = status.has_value();
      if (isFolder && status && S_ISDIR(status->mode)) {
        known_.insert(path);
        continue;
      }
    }
    // A plain file in a folder's place stays: the entry then finds no folder to go into.
    if (isFolder && !mayStand) {
      if (!budget_.TakeBlock()) {
        return {};
      }
      if (platform::CreateFolder(path)) {
        known_.insert(path);
      }
    }
  }
  return base + std::string(name);
}

}  // namespace wexolt
