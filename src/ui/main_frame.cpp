#include "ui/main_frame.h"

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/persist/toplevel.h>

#include <string>

#include "platform/path_text.h"
#include "run/popup_windows.h"
#include "ui/application.h"
#include "ui/artwork.h"
#include "ui/document_view.h"
#include "ui/main_form.h"
#include "ui/program_name.h"
#include "ui/program_settings.h"
#include "ui/user_prompts.h"

namespace wexolt {

std::string g_strAppFolder;

namespace {

// The size of the window at its first start, before any placement was kept.
const wxSize kFirstSize(900, 640);

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager, platform::Desktop& desktop)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, wxString::FromUTF8(kProgramName),
                       wxDefaultPosition, kFirstSize,
                       wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      desktop_(desktop),
      m_popupTimer(this, kPopupTimerId) {
  m_nLookId = wxConfigBase::Get()->ReadLong(kApplicationLookKey, kDefaultApplicationLook);

  const std::string folder = wxGetCwd().utf8_string();
  g_strAppFolder = folder.empty() ? std::string(1, platform::kPathSeparator)
                                  : platform::WithTrailingSeparator(folder);

  SetIcons(ProgramIcons());
  SetSizeHints(kMinWidth, kMinHeight);

  const wxAcceleratorEntry keys[] = {
      {wxACCEL_CTRL, 'N', kIdNewDocument},
      {wxACCEL_CTRL, 'O', kIdAddFiles},
      {wxACCEL_CTRL, 'X', kIdEditCut},
      {wxACCEL_SHIFT, WXK_DELETE, kIdEditCut},
      {wxACCEL_NORMAL, WXK_F1, kIdHelp},
  };
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));

  // Bound after the document frame's own close handler, so this one runs first.
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
  Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnNewDocument(); }, kIdNewDocument);
  Bind(wxEVT_MENU, [](wxCommandEvent&) {}, kIdEditCut);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CMainFormDlg* form = MainForm()) form->OnAddFiles();
      }, kIdAddFiles);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CMainFormDlg* form = MainForm()) form->OnRemoveSelected();
      }, kIdRemoveSelected);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CMainFormDlg* form = MainForm()) form->OnRemoveAll();
      }, kIdRemoveAll);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { WinHelp(0, 0); }, kIdHelp);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CMainFormDlg* form = MainForm()) form->OnRepairFiles();
      }, kIdRepair);

  // The placement is saved in the settings when the window goes and restored here.
  wxPersistentRegisterAndRestore(this, "MainFrame");
}

CMainFormDlg* CMainFrame::MainForm() const {
  const CTorvaneQuarelForWordView* view = wxGetApp().m_pMainView;
  return view != nullptr ? view->m_pMainForm : nullptr;
}

void CMainFrame::SetPopupTimer() {
  CallAfter([this] { m_popupTimer.Start(kPopupTimerPeriodMs); });
}

void CMainFrame::KillPopupTimer() {
  CallAfter([this] { m_popupTimer.Stop(); });
}

void CMainFrame::WinHelp(unsigned long /*data*/, unsigned int /*command*/) {
  helpViewer_.Open(this, g_strAppFolder);
}

void CMainFrame::OnSoftwareHelp() { WinHelp(0, 0); }

void CMainFrame::OnClose(wxCloseEvent& event) {
  // Only Yes closes: GTK's box can also be dismissed (Escape, its close button), and a user who
  // backs out of the question keeps the window and the list.
  if (event.CanVeto() &&
      Prompts().ShowMessage(this, "Do you really want to exit?", wxYES_NO) != wxYES) {
    event.Veto();
    return;
  }
  event.Skip();
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
  if (event.GetId() == kPopupTimerId) {
    CloseWordPopups(desktop_);
  }
  event.Skip();
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_DELETE) {
    if (CMainFormDlg* form = MainForm()) {
      form->OnRemoveSelected();
    }
  }
  // Not consumed: Shift+Delete goes on to the accelerators.
  event.Skip();
}

void CMainFrame::OnNewDocument() {
  // The document is made afresh in place; the view and the form with its list stay.
  if (wxDocument* document = GetDocumentManager()->GetCurrentDocument()) {
    document->OnNewDocument();
  }
}

}  // namespace wexolt
