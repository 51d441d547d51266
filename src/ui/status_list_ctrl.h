#pragma once

#include <wx/dataview.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class wxImageList;

namespace wexolt {

// The list of a repair run: one row per input file with its image (pending, done, failed), its
// path and its status word, under the headings "Status", "File Name" and "Current File Status",
// with grid lines. Each cell's own text picks its colour, so only the status words are coloured;
// the status column is drawn in the regular font. A click on a status word hands it to the
// desktop to open. The rows live here and are changed on the user-interface thread only.
//
// A data view rather than a list control: the toolkit's list control on this platform colours
// whole rows, never a single cell.
class CStatusListCtrl final : public wxDataViewCtrl {
 public:
  enum Column { kImageColumn = 0, kPathColumn = 1, kStatusColumn = 2 };

  CStatusListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

  // The pictures the rows show by their image number.
  void SetRowImages(const wxImageList& images);
  int RowImageCount() const { return static_cast<int>(images_.size()); }

  // A new row at the end: the path, an empty status and the pending image.
  void AppendRow(std::string_view path);
  void SetRowPath(int row, std::string_view text);
  void SetRowStatus(int row, std::string_view text);
  void SetRowImage(int row, int image);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::string RowPath(int row) const;
  std::string RowStatus(int row) const;
  int RowImage(int row) const;
  // The text of a cell: none in the image column.
  std::string CellText(int row, int column) const;
  // A click on the status cell of a row: a status word is handed to the desktop to open as a
  // path; an empty cell does nothing.
  void OnStatusClicked(const wxDataViewItem& item);

  // Scrolls the row into sight. GTK measures rows lazily and scrolls short of a row it has not
  // measured yet, so the list looks again whenever it is idle until the row is in sight.
  void KeepRowInSight(int row);

  // The view's item of a row.
  wxDataViewItem ItemOfRow(int row) const;
  // The colour a cell's text is drawn in; none for the list's own colour.
  std::optional<wxColour> CellTextColour(int row, int column) const;

 private:
  struct Row {
    std::string path;
    std::string status;
    int image = 0;
  };
  class Rows;

  const Row* FindRow(long row) const;
  Row* FindRow(long row);
  void RowChanged(int row);
  bool RowInSight(int row) const;
  void OnInternalIdle() override;

  std::vector<Row> rows_;
  std::vector<wxBitmap> images_;
  Rows* model_ = nullptr;
  // The row to bring into sight; -1 once it is there.
  int rowToShow_ = -1;
};

}  // namespace wexolt
