#pragma once

#include <wx/dialog.h>

namespace wexolt {

// The About box: the program's banner, icon, name with version and notice, and links to its web
// page and its sales and support e-mail addresses. Run it with ShowModal; it keeps no state.
class CAboutDlg : public wxDialog {
 public:
  // Control ids of the links.
  static constexpr int kWebPageLinkId = 1041;
  static constexpr int kSalesLinkId = 1043;
  static constexpr int kSupportLinkId = 1045;

  explicit CAboutDlg(wxWindow* parent = nullptr);
};

}  // namespace wexolt
