#pragma once

#include <wx/listctrl.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt {

// The list of a repair run: one row per input file with its image (pending, done, failed), its
// path and its status word. The status words are drawn in their own colours, the status column
// in the regular font; a click on a status word hands it to the desktop to open. The rows live
// here and are changed on the user-interface thread only.
class CStatusListCtrl final : public wxListCtrl {
 public:
  enum Column { kImageColumn = 0, kPathColumn = 1, kStatusColumn = 2 };

  CStatusListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

  // A new row at the end: the path, an empty status and the pending image.
  void AppendRow(std::string_view path);
  void SetRowPath(int row, std::string_view text);
  void SetRowStatus(int row, std::string_view text);
  void SetRowImage(int row, int image);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::string RowPath(int row) const;
  std::string RowStatus(int row) const;
  int RowImage(int row) const;

  // What the list draws for each cell.
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemColumnImage(long item, long column) const override;
  // The cell's own text picks its colour; the status column takes the regular font.
  wxItemAttr* OnGetItemColumnAttr(long item, long column) const override;

 private:
  struct Row {
    std::string path;
    std::string status;
    int image = 0;
  };

  const Row* FindRow(long row) const;
  Row* FindRow(long row);
  void OnLeftDown(wxMouseEvent& event);
  // The column under a point of the rows' area; -1 beyond the last column.
  long ColumnAt(int x) const;

  std::vector<Row> rows_;
  // Attributes by colour (none and the three status words) and by font (own, regular).
  mutable std::array<wxItemAttr, 8> attributes_;
};

}  // namespace wexolt
