#pragma once

#include <wx/listctrl.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/system_image_list.h"

namespace wexolt {

// The list of files to repair: column 0 holds each file's full path, column 1 its size in
// bytes; new rows go to the top. The rows are the list; nothing else keeps it. Files dropped
// from the file manager are added to it.
class CFileListCtrl final : public wxListCtrl {
 public:
  enum Column { kFileNameColumn = 0, kSizeColumn = 1 };

  CFileListCtrl(wxWindow* parent, wxWindowID id);

  // The paths of the rows, top to bottom.
  std::vector<std::string> ListedPaths() const;
  // Puts the file on a new top row with its type's icon and its size text.
  void InsertFileRow(const std::string& path);
  // Adds dropped files: a listed one is reported, a folder is skipped silently, any other is
  // added whatever its type, without an existence test.
  void OnDropFiles(const std::vector<std::string>& names);

 private:
  CSystemImageList m_systemImages;
};

// The file's length in decimal; "" when it cannot be opened for reading.
std::string GetFileSizeText(std::string_view path);
// Whether the path names a folder, empty or not.
bool IsFolderPath(std::string_view path);

}  // namespace wexolt
