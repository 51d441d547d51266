#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxListCtrl;

namespace wexolt {

// The notice at the end of a run that asks for the listed packages to be repaired where a newer
// word processor is installed: one row per package, the last processed on top. OK, Enter, Escape
// and the close button all close it.
class COfficeVersionNoticeDlg final : public wxDialog {
 public:
  static constexpr int kFileListId = 1042;

  // The packages in the order they were processed; read, not kept.
  COfficeVersionNoticeDlg(wxWindow* parent, const std::vector<std::string>* packageFiles);

  wxListCtrl* m_fileList = nullptr;
};

}  // namespace wexolt
