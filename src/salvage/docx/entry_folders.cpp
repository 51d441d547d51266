#include "salvage/docx/entry_folders.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "salvage/doc/folder_utils.h"

namespace wexolt {

struct EntryFolders::Component {
  std::string_view text;
  std::size_t end = 0;
};

namespace {

using platform::kPathSeparator;

constexpr std::string_view kParentComponent = "..";
constexpr std::string_view kThisFolder = ".";
// A chain of new folders is made through paths of up to this many components below the last
// folder opened, rather than by opening each one: they were made a moment ago, below a folder
// only this engine writes to, so the system's walk meets nothing else, and each folder costs one
// call instead of three.
constexpr int kFoldersMadePerOpen = 8;

// The part of the name up to that length, as a path below the base: leading separators dropped,
// so that an absolute-looking name cannot make the system start from the root.
std::string_view BelowBase(std::string_view name, std::size_t end) {
  std::string_view below = name.substr(0, end);
  while (!below.empty() && below.front() == kPathSeparator) {
    below.remove_prefix(1);
  }
  return below;
}

std::string KeyOf(std::uint64_t parent, std::string_view name) {
  std::string key(sizeof parent, '\0');
  std::memcpy(key.data(), &parent, sizeof parent);
  key += name;
  return key;
}

}  // namespace

std::vector<EntryFolders::Component> EntryFolders::Components(std::string_view name) {
  std::vector<Component> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t separator = std::min(name.find(kPathSeparator, start), name.size());
    components.push_back({name.substr(start, separator - start), separator});
    start = separator + 1;
  }
  return components;
}

void EntryFolders::Forget() {
  known_.clear();
  nextId_ = kBaseId + 1;
  base_.Close();
  basePath_.clear();
  current_.Close();
  currentPath_.clear();
}

const EntryFolders::FolderId* EntryFolders::Known(FolderId parent, std::string_view name) const {
  const auto found = known_.find(KeyOf(parent, name));
  return found == known_.end() ? nullptr : &found->second;
}

EntryFolders::FolderId EntryFolders::Remember(FolderId parent, std::string_view name) {
  return known_.try_emplace(KeyOf(parent, name), nextId_++).first->second;
}

void EntryFolders::OpenKnown(std::string_view below) {
  if (current_.IsOpen() && below == currentPath_) {
    return;
  }
  current_.OpenBelow(base_, below.empty() ? kThisFolder : below);
  currentPath_ = current_.IsOpen() ? std::string(below) : std::string();
}

EntryPlace EntryFolders::EnsureParentFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) {
    return {};
  }
  const std::vector<Component> components = Components(name);
  for (const Component& component : components) {
    if (component.text == kParentComponent) {
      return {};
    }
  }
  const std::string base = platform::WithTrailingSeparator(folder);
  if (base != basePath_) {
    Forget();
    CPathMaker().CreatePath(base);
    base_.Open(base);
    basePath_ = base;
  }
  const std::span<const Component> folders(components.data(), components.size() - 1);
  FolderId parent = kBaseId;
  const std::optional<std::size_t> entered = EnterExistingFolders(name, folders, parent);
  if (!entered || !MakeMissingFolders(folders.subspan(*entered), parent)) {
    currentPath_.clear();
    return {};
  }
  const std::size_t folderEnd = folders.empty() ? 0 : folders.back().end;
  currentPath_ = current_.IsOpen() ? std::string(BelowBase(name, folderEnd)) : std::string();
  return {base + std::string(name), &current_, std::string(components.back().text)};
}

std::optional<std::size_t> EntryFolders::EnterExistingFolders(std::string_view name,
                                                              std::span<const Component> folders,
                                                              FolderId& parent) {
  // The remembered folders the name starts with are reached in one walk from the base, or not at
  // all when the last entry's folder was the same.
  std::size_t i = 0;
  std::size_t reachedEnd = 0;
  for (; i < folders.size(); ++i) {
    if (folders[i].text.empty()) {
      continue;
    }
    const FolderId* id = Known(parent, folders[i].text);
    if (id == nullptr) {
      break;
    }
    parent = *id;
    reachedEnd = folders[i].end;
  }
  OpenKnown(BelowBase(name, reachedEnd));
  // The rest are looked at one by one, up to the first that is missing.
  for (; i < folders.size(); ++i) {
    const std::string_view component = folders[i].text;
    if (component.empty()) {
      continue;
    }
    if (const FolderId* id = Known(parent, component)) {
      parent = *id;
      current_.OpenBelow(current_, component);
      continue;
    }
    const std::optional<platform::EntryKind> kind = current_.KindOf(component);
    if (kind == platform::EntryKind::kFolder) {
      parent = Remember(parent, component);
      current_.OpenBelow(current_, component);
      continue;
    }
    // A link could lead out; a plain file in a folder's place stays, and the entry then finds
    // no folder to go into.
    if (kind.has_value()) {
      return std::nullopt;
    }
    break;
  }
  return i;
}

bool EntryFolders::MakeMissingFolders(std::span<const Component> folders, FolderId parent) {
  // Below a missing component nothing can stand yet, link or not: what follows is made here.
  std::string made;  // folders made below current_ and not yet opened, with trailing separators
  int madeCount = 0;
  for (const Component& folder : folders) {
    if (folder.text.empty()) {
      continue;
    }
    if (madeCount == kFoldersMadePerOpen) {
      current_.OpenBelow(current_, made);
      made.clear();
      madeCount = 0;
    }
    made += folder.text;
    if (!budget_.TakeBlock() || !current_.MakeFolder(made)) {
      current_.Close();
      return false;
    }
    made += kPathSeparator;
    ++madeCount;
    parent = Remember(parent, folder.text);
  }
  if (!made.empty()) {
    current_.OpenBelow(current_, made);
  }
  return true;
}

}  // namespace wexolt
