#include "salvage/docx/entry_folders.h"

#include <algorithm>
#include <cstring>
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
// A chain of new folders is made through paths of up to this many components below the last
// folder opened, rather than by opening each one: they were made a moment ago, below a folder
// only this engine writes to, so the system's walk meets nothing else, and each folder costs one
// call instead of three.
constexpr int kFoldersMadePerOpen = 8;

// A name's components, each with the length of the name up to its end.
struct Component {
  std::string_view text;
  std::size_t end = 0;
};

std::vector<Component> Components(std::string_view name) {
  std::vector<Component> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t separator = std::min(name.find(kPathSeparator, start), name.size());
    components.push_back({name.substr(start, separator - start), separator});
    start = separator + 1;
  }
  return components;
}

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
  const std::size_t folderCount = components.size() - 1;
  // The remembered folders the name starts with are reached in one walk from the base, or not at
  // all when the last entry's folder was the same.
  FolderId parent = kBaseId;
  std::size_t i = 0;
  std::size_t reachedEnd = 0;
  for (; i < folderCount; ++i) {
    if (components[i].text.empty()) {
      continue;
    }
    const FolderId* id = Known(parent, components[i].text);
    if (id == nullptr) {
      break;
    }
    parent = *id;
    reachedEnd = components[i].end;
  }
  OpenKnown(BelowBase(name, reachedEnd));
  // Below a missing component nothing can stand yet, link or not: what follows is made here.
  bool mayStand = true;
  std::string made;  // folders made below current_ and not yet opened, with trailing separators
  int madeCount = 0;
  for (; i < folderCount; ++i) {
    const std::string_view component = components[i].text;
    if (component.empty()) {
      continue;
    }
    if (mayStand) {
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
        currentPath_.clear();
        return {};
      }
      mayStand = false;
    }
    if (madeCount == kFoldersMadePerOpen) {
      current_.OpenBelow(current_, made);
      made.clear();
      madeCount = 0;
    }
    made += component;
    if (!budget_.TakeBlock() || !current_.MakeFolder(made)) {
      currentPath_.clear();
      current_.Close();
      return {};
    }
    made += kPathSeparator;
    ++madeCount;
    parent = Remember(parent, component);
  }
  if (!made.empty()) {
    current_.OpenBelow(current_, made);
  }
  const std::size_t folderEnd = folderCount == 0 ? 0 : components[folderCount - 1].end;
  currentPath_ = current_.IsOpen() ? std::string(BelowBase(name, folderEnd)) : std::string();
  return {base + std::string(name), &current_, std::string(components.back().text)};
}

}  // namespace wexolt
