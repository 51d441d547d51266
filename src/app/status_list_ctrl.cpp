/*
 * Keeps the rows of a virtual report list in a vector and hands wxWidgets each cell's text, image
 * and attribute only when the list draws it. The setters change one row and redraw just that item,
 * while AppendRow also grows the item count. Attributes are built once in the constructor and
 * chosen per cell by its text and column. A left press on a non-empty status cell opens that text
 * through the prompts.
 */
#include "app/status_list_ctrl.h"

#include <wx/settings.h>

#include "app/status_colours.h"
#include "app/user_prompts.h"

namespace wexolt {

namespace {

// Order matters: a word's place plus one is its colour index into the attribute table, and both
// the constructor and ColourIndex read this list.
constexpr const char* kStatusWords[] = {"Done", "Processing...", "Failed"};

// 0 for a text of no colour of its own, else 1 + the status word's place.
std::size_t ColourIndex(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kStatusWords); ++i) {
    if (text == kStatusWords[i]) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

CStatusListCtrl::CStatusListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                 const wxSize& size)
    : wxListCtrl(parent, id, position, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN) {
  const wxFont regular = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Four colours (none plus the three words) times two fonts fill all eight attributes at colour *
  // 2 + font. Index 0, with no colour and the own font, is left untouched because the lookup
  // returns null for it.
  for (std::size_t colour = 0; colour <= std::size(kStatusWords); ++colour) {
    for (std::size_t font = 0; font < 2; ++font) {
      wxItemAttr& attribute = attributes_[colour * 2 + font];
      if (colour > 0) {
        const RgbColour rgb = *StatusTextColour(kStatusWords[colour - 1]);
        attribute.SetTextColour(wxColour(rgb.red, rgb.green, rgb.blue));
      }
      if (font == 1) {
        attribute.SetFont(regular);
      }
    }
  }
  Bind(wxEVT_LEFT_DOWN, &CStatusListCtrl::OnLeftDown, this);
}

void CStatusListCtrl::AppendRow(std::string_view path) {
  rows_.push_back({std::string(path), std::string(), 0});
  // A virtual list draws only as many rows as its item count says, so the count follows every
  // append.
  SetItemCount(static_cast<long>(rows_.size()));
  Refresh();
}

const CStatusListCtrl::Row* CStatusListCtrl::FindRow(long row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
    return nullptr;
  }
  return &rows_[static_cast<std::size_t>(row)];
}

CStatusListCtrl::Row* CStatusListCtrl::FindRow(long row) {
  // The non-const lookup reuses the const one; casting the constness away is allowed because this
  // object is not const here.
  return const_cast<Row*>(std::as_const(*this).FindRow(row));
}

void CStatusListCtrl::SetRowPath(int row, std::string_view text) {
  if (Row* found = FindRow(row)) {
    found->path = text;
    RefreshItem(row);
  }
}

void CStatusListCtrl::SetRowStatus(int row, std::string_view text) {
  if (Row* found = FindRow(row)) {
    found->status = text;
    RefreshItem(row);
  }
}

void CStatusListCtrl::SetRowImage(int row, int image) {
  if (Row* found = FindRow(row)) {
    found->image = image;
    RefreshItem(row);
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

wxString CStatusListCtrl::OnGetItemText(long item, long column) const {
  const Row* row = FindRow(item);
  if (row == nullptr) {
    return {};
  }
  switch (column) {
    case kPathColumn:
      return wxString::FromUTF8(row->path);
    case kStatusColumn:
      return wxString::FromUTF8(row->status);
    default:
      return {};
  }
}

int CStatusListCtrl::OnGetItemColumnImage(long item, long column) const {
  const Row* row = FindRow(item);
  return row != nullptr && column == kImageColumn ? row->image : -1;
}

wxItemAttr* CStatusListCtrl::OnGetItemColumnAttr(long item, long column) const {
  // The colour comes from the cell's shown text in any column, so a path cell reading exactly a
  // status word takes that colour too. For example, a status cell reading Failed gives colour 3
  // and font 1, which is attribute 7.
  const std::size_t colour = ColourIndex(OnGetItemText(item, column).utf8_string());
  const std::size_t font = column == kStatusColumn ? 1 : 0;
  if (colour == 0 && font == 0) {
    return nullptr;
  }
  return &attributes_[colour * 2 + font];
}

long CStatusListCtrl::ColumnAt(int x) const {
  int right = 0;
  // Widths are added from column 0 until the sum passes x. With widths 20, 200 and 80, x = 230
  // passes 20 and 220 and stops at 300, so the result is column 2.
  for (int column = 0; column < GetColumnCount(); ++column) {
    right += GetColumnWidth(column);
    if (x < right) {
      return column;
    }
  }
  return -1;
}

void CStatusListCtrl::OnLeftDown(wxMouseEvent& event) {
  // The rows' area reports the press here in its own coordinates, scrolled.
  int flags = 0;
  const long row = HitTest(event.GetPosition(), flags);
  const wxPoint unscrolled = CalcUnscrolledPosition(event.GetPosition());
  // ColumnAt counts from the list's left edge, so the column is found from the unscrolled x while
  // the row comes from the raw position.
  if (row != wxNOT_FOUND && ColumnAt(unscrolled.x) == kStatusColumn) {
    const std::string text = RowStatus(static_cast<int>(row));
    if (!text.empty()) {
      Prompts().OpenPath(text);
    }
  }
  // The press goes on to select the row.
  event.Skip();
}

}  // namespace wexolt
