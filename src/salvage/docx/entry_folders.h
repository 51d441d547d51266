#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/folder.h"
#include "salvage/docx/entry_budget.h"

namespace wexolt {

// Where an entry's file goes: its full path, and its name in the open folder that holds it.
struct EntryPlace {
  std::string path;
  // Valid until the next call; closed when the entry's folder could not be reached.
  const platform::Folder* folder = nullptr;
  std::string fileName;
};

// The folders made or found below the scratch folder while one package's entries are extracted.
// Each folder is looked at and made once, so an entry twenty folders deep costs a look at its own
// name rather than at every folder above it. Only this engine writes below the scratch folder,
// so a folder seen as a real folder stays one while the entries are extracted. Every folder made
// is charged to the entries' budget, which thus bounds the folders remembered as well. Folders
// are made and looked at through the open folder above them, and the last entry's folder stays
// open, so neither costs the system a walk along the whole path.
class EntryFolders {
 public:
  explicit EntryFolders(EntryBudget& budget) : budget_(budget) {}

  // Where a "/"-separated entry name is written below the folder, with every folder above it
  // made. An empty path when there is no folder, when the name could lead out of it (a ".."
  // component, or a component that already stands below the folder as a symbolic link), when a
  // component stands as something other than a folder, or when the budget has no block left for
  // a folder it needs. An absolute-looking name stays inside, since it is only ever appended to
  // the folder. The entry's own name is not looked at: a link there is the file opener's to
  // refuse.
  EntryPlace EnsureParentFolder(std::string_view folder, std::string_view name);

  // Forgets every folder, for a scratch folder that was emptied.
  void Forget();

 private:
  using FolderId = std::uint64_t;
  static constexpr FolderId kBaseId = 0;
  // A component of an entry's name, with the length of the name up to its end.
  struct Component;
  static std::vector<Component> Components(std::string_view name);

  // Enters, from the base, the folders of the name that stand already: the remembered ones it
  // starts with in one walk, then each found as a real folder. How many of the folders were
  // passed, stopping at the first missing one, with parent set to the last entered; none when a
  // folder's place holds something else.
  std::optional<std::size_t> EnterExistingFolders(std::string_view name,
                                                  std::span<const Component> folders,
                                                  FolderId& parent);
  // Makes the folders below the one entered last and enters them, parent being its id, charging
  // each to the budget; false, closing it, when the budget or the system refuses one.
  bool MakeMissingFolders(std::span<const Component> folders, FolderId parent);

  // The remembered folder of that name in the folder of that id, if any.
  const FolderId* Known(FolderId parent, std::string_view name) const;
  FolderId Remember(FolderId parent, std::string_view name);
  // Opens the remembered folder at the path below the base, unless it is open already.
  void OpenKnown(std::string_view below);

  EntryBudget& budget_;
  // A folder is remembered by its parent's id and its own name, so that neither the whole path
  // is kept nor hashed for every folder of a deep name.
  std::unordered_map<std::string, FolderId> known_;
  FolderId nextId_ = kBaseId + 1;
  platform::Folder base_;
  std::string basePath_;
  platform::Folder current_;
  // The path of current_ below the base, as the entry's name spelt it.
  std::string currentPath_;
};

}  // namespace wexolt
