#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "salvage/docx/entry_budget.h"

namespace wexolt {

// The folders made or found below the scratch folder while one package's entries are extracted.
// Each folder is looked at and made once, so an entry twenty folders deep costs a look at its own
// name rather than at every folder above it. Only this engine writes below the scratch folder,
// so a folder seen as a real folder stays one while the entries are extracted. Every folder made
// is charged to the entries' budget, which thus bounds the folders remembered as well.
class EntryFolders {
 public:
  explicit EntryFolders(EntryBudget& budget) : budget_(budget) {}

  // The path a "/"-separated entry name is written to below the folder, with every folder above
  // it made. "" when there is no folder, when the name could lead out of it (a ".." component,
  // or a component that already stands below the folder as a symbolic link), or when the budget
  // has no block left for a folder it needs. An absolute-looking name stays inside, since it is
  // only ever appended to the folder.
  std::string EnsureParentFolder(std::string_view folder, std::string_view name);

  // Forgets every folder, for a scratch folder that was emptied.
  void Forget() { known_.clear(); }

 private:
  EntryBudget& budget_;
  std::unordered_set<std::string> known_;
};

}  // namespace wexolt
