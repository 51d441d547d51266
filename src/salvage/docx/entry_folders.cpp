#include "salvage/docx/entry_folders.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "salvage/doc/folder_utils.h"

namespace wexolt {

namespace {

using platform::kPathSeparator;

constexpr std::string_view kParentComponent = "..";
constexpr std::string_view kThisFolder = ".";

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

void EntryFolders::Forget() {
  known_.clear();
  base_.Close();
  basePath_.clear();
  current_.Close();
  currentPath_.clear();
}

void EntryFolders::OpenKnown(const std::string& path, const std::string& base) {
  if (current_.IsOpen() && path == currentPath_) {
    return;
  }
  if (!base_.IsOpen() || basePath_ != base) {
    base_.Open(base);
    basePath_ = base;
  }
  const std::string_view below = std::string_view(path).substr(base.size());
  current_.OpenBelow(base_, below.empty() ? kThisFolder : below);
  currentPath_ = path;
}

EntryPlace EntryFolders::EnsureParentFolder(std::string_view folder, std::string_view name) {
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
  // Whether current_ stands for the folder at `path`: once a folder is looked at, every later
  // one is reached from it.
  bool reached = false;
  // Below a missing component nothing can stand yet, link or not: what follows is made here.
  bool mayStand = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (component.empty()) {
      continue;
    }
    const bool isFolder = i + 1 < components.size();
    const std::size_t parentLength = path.size();
    path = platform::WithTrailingSeparator(path) + std::string(component);
    if (isFolder && !reached && known_.contains(path)) {
      continue;
    }
    if (!reached) {
      OpenKnown(path.substr(0, parentLength), base);
      reached = true;
    }
    if (!isFolder) {
      break;
    }
    if (!known_.contains(path)) {
      if (mayStand) {
        const std::optional<platform::EntryKind> kind = current_.KindOf(component);
        if (kind == platform::EntryKind::kLink) {
          return {};
        }
        mayStand = kind.has_value();
        if (kind == platform::EntryKind::kFolder) {
          known_.insert(path);
        }
      }
      // A plain file in a folder's place stays: the entry then finds no folder to go into.
      if (!mayStand) {
        if (!budget_.TakeBlock()) {
          return {};
        }
        if (current_.MakeFolder(component)) {
          known_.insert(path);
        }
      }
    }
    current_.OpenBelow(current_, component);
    currentPath_ = current_.IsOpen() ? path : std::string();
  }
  const std::string_view fileName = components.back();
  if (!reached) {
    OpenKnown(path, base);  // a name with no file name: the entry finds a folder in its place
  }
  if (mayStand && !fileName.empty() &&
      current_.KindOf(fileName) == platform::EntryKind::kLink) {
    return {};
  }
  return {base + std::string(name), &current_, std::string(fileName)};
}

}  // namespace wexolt
