#pragma once

#include <wx/imaglist.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt {

// The small icons of file types: the type an extension stands for in the desktop's shared type
// database, its icon from the desktop's icon theme. A file's icon follows its name alone; the
// file itself is not touched.
class CSystemImageList {
 public:
  static constexpr int kSmallIconSize = 16;

  CSystemImageList();
  CSystemImageList(const CSystemImageList&) = delete;
  CSystemImageList& operator=(const CSystemImageList&) = delete;

  // The list that holds the icons handed out so far; a list control shows its rows' icons
  // from it.
  wxImageList* GetSystemImageList() { return &images_; }
  // The index in that list of the icon of the name's type, added on first use; -1 when the
  // theme has no icon for it, not even a generic one.
  int GetIconIndex(std::string_view name);

  // The icon names to look up in the theme for a file name, most specific first.
  static std::vector<std::string> IconNamesFor(std::string_view name);

 private:
  wxImageList images_;
  std::map<std::string, int> indexByIcon_;
};

}  // namespace wexolt
