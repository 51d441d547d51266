#pragma once

#include <wx/docview.h>
#include <wx/timer.h>

#include <string>

#include "platform/desktop/desktop.h"
#include "run/repair_host.h"
#include "ui/help_viewer.h"

namespace wexolt {

class CMainFormDlg;

// The folder that was current when the main window was made, with a trailing separator; the
// help book is looked for there.
extern std::string g_strAppFolder;

// Command ids of the main window's keys and forwarded commands.
enum FrameCommand {
  kIdNewDocument = wxID_HIGHEST + 1,
  kIdAddFiles,
  kIdEditCut,
  kIdRemoveSelected,
  kIdRemoveAll,
  kIdHelp,
  // Sent by nothing; runs Repair on the form.
  kIdRepair,
};

// The main window: a fixed title, no menu, a minimum size, a question before closing, the
// window placement kept between runs, the help book, and the pop-up timer that keeps the word
// processor's pop-ups closed while a repair run works on a file. It hosts the per-file driver.
class CMainFrame final : public wxDocParentFrame, public CRepairHost {
 public:
  static constexpr int kMinWidth = 600;
  static constexpr int kMinHeight = 500;

  // The pop-up timer acts on the given desktop.
  CMainFrame(wxDocManager* manager, platform::Desktop& desktop);

  // Worker thread: the timer is started and stopped on the user-interface thread.
  void SetPopupTimer() override;
  void KillPopupTimer() override;

  // Opens the help book; both arguments are ignored.
  void WinHelp(unsigned long data, unsigned int command);
  void OnSoftwareHelp();

  // The desktop whose windows the frame looks after.
  platform::Desktop& GetDesktop() const { return desktop_; }

  // The main form of the view, or null while there is none.
  CMainFormDlg* MainForm() const;
  bool IsPopupTimerRunning() const { return m_popupTimer.IsRunning(); }

  // "ApplicationLook" of the settings, read when the window is made; nothing applies it.
  long m_nLookId = 0;

 private:
  void OnClose(wxCloseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnNewDocument();

  platform::Desktop& desktop_;
  wxTimer m_popupTimer;
  HelpViewer helpViewer_;
};

}  // namespace wexolt
