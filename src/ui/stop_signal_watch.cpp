#include "ui/stop_signal_watch.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "platform/stop_signal.h"
#include "ui/repair_progress_dlg.h"

namespace wexolt {

namespace {

constexpr int kCheckMilliseconds = 200;

// Whether a run's worker has yet to finish; it looks at the flag itself before every file.
bool RunBusy() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (const auto* progress = dynamic_cast<CRepairProgressDlg*>(window);
        progress != nullptr && progress->m_bBusy) {
      return true;
    }
  }
  return false;
}

}  // namespace

StopSignalWatch::StopSignalWatch() : timer_(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Check(); });
  timer_.Start(kCheckMilliseconds);
}

StopSignalWatch::~StopSignalWatch() { timer_.Stop(); }

void StopSignalWatch::Check() {
  if (closing_ || !platform::StopSignalled() || RunBusy()) {
    return;
  }
  closing_ = true;
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
    }
  }
  // The modal loops unwind first; the main window then closes without asking.
  wxTheApp->CallAfter([] {
    if (wxWindow* top = wxTheApp->GetTopWindow(); top != nullptr) {
      top->Close(true);
    }
  });
}

}  // namespace wexolt
