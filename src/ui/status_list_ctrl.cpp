/*
 * Holds the rows of a repair run's list in the control itself and shows them through Rows, a
 * virtual model that reads every cell back from the control when the view asks. Each setter
 * changes a row and then tells the model through RowChanged, so the view redraws it. Cell colours
 * come from CellTextColour through GetAttrByRow; the status column's renderer draws them, and a
 * click there leads through ActivateCell to OnStatusClicked. KeepRowInSight records a row that
 * OnInternalIdle keeps scrolling to until it is fully shown.
 */
#include "ui/status_list_ctrl.h"

#include <wx/dc.h>
#include <wx/dcscreen.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include <utility>

#include "run/status_colours.h"
#include "ui/user_prompts.h"

namespace wexolt {

namespace {

// Starting widths of the three columns, in pixels.
constexpr int kImageColumnWidth = 50;
constexpr int kPathColumnWidth = 420;
constexpr int kStatusColumnWidth = 120;

wxFont RegularFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// Draws the status words in the regular font and in the colour their cell asks for.
class StatusWordRenderer final : public wxDataViewCustomRenderer {
 public:
  // Activatable, so that a single click on a cell reaches ActivateCell.
  StatusWordRenderer() : wxDataViewCustomRenderer("string", wxDATAVIEW_CELL_ACTIVATABLE) {}

  bool ActivateCell(const wxRect& /*cell*/, wxDataViewModel* /*model*/,
                    const wxDataViewItem& item, unsigned int /*column*/,
                    const wxMouseEvent* mouseEvent) override {
    // A click, not a key: the keys of a selected row open nothing.
    if (mouseEvent == nullptr) {
      return false;
    }
    // The renderer only acts when its view is the status list; in any other view the click is
    // swallowed without effect.
    auto* list = dynamic_cast<CStatusListCtrl*>(GetView());
    if (list != nullptr) {
      list->OnStatusClicked(item);
    }
    return true;
  }

  bool SetValue(const wxVariant& value) override {
    text_ = value.GetString();
    return true;
  }
  bool GetValue(wxVariant& value) const override {
    value = text_;
    return true;
  }
  wxSize GetSize() const override {
    // Measured in the font it is drawn in, which the view does not know of.
    wxScreenDC screen;
    screen.SetFont(RegularFont());
    wxSize size = screen.GetTextExtent(text_);
    // Two pixels of margin on each side and one above and below, matching the x + 2 offset in
    // Render: text measuring 60 by 14 asks for 64 by 16.
    size.IncBy(4, 2);
    return size;
  }
  bool Render(wxRect cell, wxDC* dc, int state) override {
    dc->SetFont(RegularFont());
    const wxDataViewItemAttr& attribute = GetAttr();
    // A colour is present only when GetAttrByRow found one for this cell; otherwise the system
    // colour, switched to highlight text on a selected row so the word stays readable.
    if (attribute.HasColour()) {
      dc->SetTextForeground(attribute.GetColour());
    } else {
      dc->SetTextForeground(wxSystemSettings::GetColour(
          (state & wxDATAVIEW_CELL_SELECTED) != 0 ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                  : wxSYS_COLOUR_LISTBOXTEXT));
    }
    const wxSize extent = dc->GetTextExtent(text_);
    // Keeps a long status word from drawing over the neighbouring cells.
    wxDCClipper clip(*dc, cell);
    // Centred vertically: a cell 20 high with text 14 high draws at cell.y + 3.
    dc->DrawText(text_, cell.x + 2, cell.y + (cell.height - extent.y) / 2);
    return true;
  }

 private:
  wxString text_;
};

}  // namespace

class CStatusListCtrl::Rows final : public wxDataViewVirtualListModel {
 public:
  explicit Rows(const CStatusListCtrl& list) : list_(list) {}

  // Three columns, matching the Column numbers.
  unsigned int GetColumnCount() const override { return 3; }
  wxString GetColumnType(unsigned int column) const override {
    return column == kImageColumn ? "wxBitmap" : "string";
  }
  void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override {
    const int index = static_cast<int>(row);
    if (column == kImageColumn) {
      const int image = list_.RowImage(index);
      // A picture number outside the list, or -1 for a missing row, shows an empty bitmap: with
      // three pictures, image 3 is blank.
      const bool known = image >= 0 && image < list_.RowImageCount();
      value << (known ? list_.images_[static_cast<std::size_t>(image)] : wxBitmap());
      return;
    }
    value = wxString::FromUTF8(list_.CellText(index, static_cast<int>(column)));
  }
  // The view never writes back; rows change only through the control's setters.
  bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }
  bool GetAttrByRow(unsigned int row, unsigned int column,
                    wxDataViewItemAttr& attribute) const override {
    const std::optional<wxColour> colour =
        list_.CellTextColour(static_cast<int>(row), static_cast<int>(column));
    // No attribute leaves the cell in the view's default style.
    if (!colour) {
      return false;
    }
    attribute.SetColour(*colour);
    return true;
  }

 private:
  const CStatusListCtrl& list_;
};

CStatusListCtrl::CStatusListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                 const wxSize& size)
    : wxDataViewCtrl(parent, id, position, size,
                     wxDV_SINGLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES | wxBORDER_SUNKEN) {
  model_ = new Rows(*this);
  AssociateModel(model_);
  // AssociateModel holds its own reference, so dropping the creating one leaves the model owned by
  // the control and model_ valid for the control's life.
  model_->DecRef();
  AppendBitmapColumn("Status", kImageColumn, wxDATAVIEW_CELL_INERT, kImageColumnWidth,
                     wxALIGN_LEFT, 0);
  AppendTextColumn("File Name", kPathColumn, wxDATAVIEW_CELL_INERT, kPathColumnWidth,
                   wxALIGN_LEFT, 0);
  AppendColumn(new wxDataViewColumn("Current File Status", new StatusWordRenderer,
                                    kStatusColumn, kStatusColumnWidth, wxALIGN_LEFT, 0));
}

void CStatusListCtrl::SetRowImages(const wxImageList& images) {
  images_.clear();
  // Starts empty, so position i here is image number i for the rows; Refresh redraws the rows
  // already shown.
  for (int i = 0; i < images.GetImageCount(); ++i) {
    images_.push_back(images.GetBitmap(i));
  }
  Refresh();
}

void CStatusListCtrl::AppendRow(std::string_view path) {
  // Image 0 is the first picture, the pending one; RowAppended grows the virtual model's count by
  // one.
  rows_.push_back({std::string(path), std::string(), 0});
  model_->RowAppended();
}

const CStatusListCtrl::Row* CStatusListCtrl::FindRow(long row) const {
  // Negative or past-the-end rows give null, so setters ignore them and getters return empty text
  // or -1.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
    return nullptr;
  }
  return &rows_[static_cast<std::size_t>(row)];
}

CStatusListCtrl::Row* CStatusListCtrl::FindRow(long row) {
  return const_cast<Row*>(std::as_const(*this).FindRow(row));
}

wxDataViewItem CStatusListCtrl::ItemOfRow(int row) const {
  return model_->GetItem(static_cast<unsigned int>(row));
}

void CStatusListCtrl::KeepRowInSight(int row) {
  if (FindRow(row) == nullptr) {
    return;
  }
  // Recorded before scrolling, so the idle handler retries if GTK falls short.
  rowToShow_ = row;
  EnsureVisible(ItemOfRow(row));
}

bool CStatusListCtrl::RowInSight(int row) const {
  const wxRect rect = GetItemRect(ItemOfRow(row));
  // An empty rectangle means the row is not laid out yet; it counts only when wholly inside the
  // client area.
  return !rect.IsEmpty() && wxRect(GetClientSize()).Contains(rect);
}

void CStatusListCtrl::OnInternalIdle() {
  wxDataViewCtrl::OnInternalIdle();
  if (rowToShow_ < 0) {
    return;
  }
  // Stops once the row is gone or in sight; otherwise scrolls again on every idle pass.
  if (FindRow(rowToShow_) == nullptr || RowInSight(rowToShow_)) {
    rowToShow_ = -1;
  } else {
    EnsureVisible(ItemOfRow(rowToShow_));
  }
}

// Callers reach this only after FindRow has found the row.
void CStatusListCtrl::RowChanged(int row) { model_->RowChanged(static_cast<unsigned int>(row)); }

void CStatusListCtrl::SetRowPath(int row, std::string_view text) {
  if (Row* found = FindRow(row)) {
    found->path = text;
    RowChanged(row);
  }
}

void CStatusListCtrl::SetRowStatus(int row, std::string_view text) {
  if (Row* found = FindRow(row)) {
    found->status = text;
    RowChanged(row);
  }
}

void CStatusListCtrl::SetRowImage(int row, int image) {
  if (Row* found = FindRow(row)) {
    found->image = image;
    RowChanged(row);
  }
}

std::string CStatusListCtrl::RowPath(int row) const {
  const Row* found = FindRow(row);
  return found != nullptr ? found->path : std::string();
}

std::string CStatusListCtrl::RowStatus(int row) const {
  const Row* found = FindRow(row);
  return found != nullptr ? found->status : std::string();
}

int CStatusListCtrl::RowImage(int row) const {
  const Row* found = FindRow(row);
  return found != nullptr ? found->image : -1;
}

std::string CStatusListCtrl::CellText(int row, int column) const {
  switch (column) {
    case kPathColumn:
      return RowPath(row);
    case kStatusColumn:
      return RowStatus(row);
    default:
      return {};
  }
}

std::optional<wxColour> CStatusListCtrl::CellTextColour(int row, int column) const {
  // The whole text of the cell decides, whatever its column.
  const std::optional<RgbColour> colour = StatusTextColour(CellText(row, column));
  if (!colour) {
    return std::nullopt;
  }
  return wxColour(colour->red, colour->green, colour->blue);
}

void CStatusListCtrl::OnStatusClicked(const wxDataViewItem& item) {
  // A row that cannot be found gives an empty status, so nothing is opened.
  const std::string text = RowStatus(static_cast<int>(model_->GetRow(item)));
  if (!text.empty()) {
    Prompts().OpenPath(text);
  }
}

}  // namespace wexolt
