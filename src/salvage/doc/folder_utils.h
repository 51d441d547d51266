#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wexolt {

// Creates folders along a path. Callers make a short-lived object for one call.
class CPathMaker {
 public:
  CPathMaker() = default;
  virtual ~CPathMaker() = default;

  // Creates each folder along the path, the last piece included, so callers pass folder paths.
  // False, creating nothing, when the path holds no separator; true otherwise, whether or not
  // each folder could be made. Doubled separators collapse into one.
  bool CreatePath(std::string_view path);
};

// Deletes every file and sub-folder below the folder, read-only files included, then the folder
// itself. Links are removed, never followed. Failures are passed over; an empty path does nothing.
void DeleteFolderTree(std::string_view folder);

// Appends the full path of every plain file directly inside the folder, in name order, after what
// the list already holds. Sub-folders and links are not listed; a missing folder adds nothing.
void ListFolderFiles(std::string_view folder, std::vector<std::string>* files);

}  // namespace wexolt
