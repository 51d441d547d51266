#pragma once

#include <wx/dialog.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/automation/report_windows.h"
#include "run/repair_job.h"

class wxAnimationCtrl;
class wxButton;
class wxGauge;
class wxHyperlinkCtrl;
class wxStaticText;

namespace wexolt {

class CStatusListCtrl;

// The window of a repair run, and its job record: the Repair command fills the paths and the run
// folder and shows it modally. Showing it makes one row per path and starts the worker thread,
// which runs the rows through the per-file driver; at the end the dialog turns into its result
// view, with the run folder as a link, and closes only through OK or Enter.
//
// The worker never touches a window: every view call it makes is handed to the user-interface
// thread, and it waits there only for the notice of packages and the closing message. The
// dialog stops and joins the worker before it goes.
class CRepairProgressDlg : public wxDialog, public CRepairJob, public RepairRunView {
 public:
  // Control ids, kept from the dialog's layout; Stop is the cancel button.
  enum ControlId {
    kStatusListId = 1042,
    kOkId = 1043,
    kProgressBarId = 1050,
    kFileTextId = 1051,
    kStatusTextId = 1052,
    kAnimationId = 1065,
    kSavedLocationLabelId = 1069,
    kSavedLocationLinkId = 1070,
  };
  // The name the worker thread carries.
  static constexpr char kWorkerThreadName[] = "wexolt-repair";
  // The colour of the saved location's label.
  static const wxColour kSavedLocationColour;

  explicit CRepairProgressDlg(wxWindow* parent = nullptr);
  ~CRepairProgressDlg() override;

  // The input paths, top row first; filled before the dialog is shown.
  std::vector<std::string> m_paths;

  wxHyperlinkCtrl* m_savedLocationLink = nullptr;
  wxStaticText* m_savedLocationLabel = nullptr;
  wxAnimationCtrl* m_animation = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_stopButton = nullptr;
  CStatusListCtrl* m_statusList = nullptr;
  wxGauge* m_progressBar = nullptr;
  wxStaticText* m_statusText = nullptr;
  wxStaticText* m_fileText = nullptr;

  // Stop, Escape and any other cancel request: while the run is busy, asks whether to stop.
  void OnCancel();
  // OK and Enter: closes the dialog once the run is over.
  void OnOK();

  // The view of the run, called on the worker thread.
  int RowCount() const override;
  std::string RowPath(int row) const override;
  void SetRowPath(int row, std::string_view text) override;
  void SetRowStatus(int row, std::string_view text) override;
  void SetRowImage(int row, int image) override;
  void SetFileText(std::string_view text) override;
  void PlayAnimation() override;
  void StopAnimation() override;
  void HideSavedLocation() override;
  void ShowResult(std::string_view runFolder) override;
  void ShowPackageNotice(const std::vector<std::string>& packageFiles) override;
  void ShowMessage(std::string_view text) override;
  platform::StatusWindow* StatusText() override { return &statusWindow_; }
  platform::ProgressBar* ProgressBar() override { return &progressWindow_; }

 protected:
  // Starts the worker on RunRepairLoop; false when no thread can be started.
  virtual bool StartWorker();

 private:
  // The status text of the engines: the latest text is kept here and shown on the user-interface
  // thread, one hand-over at a time however often it changes.
  class StatusTextWindow final : public platform::StatusWindow {
   public:
    explicit StatusTextWindow(CRepairProgressDlg& dialog) : dialog_(dialog) {}
    void SetText(std::string_view text) override;
    std::string GetText() const override;
    // Sets the text without handing it over; before the worker starts.
    void Reset(std::string_view text);

   private:
    void Show();
    CRepairProgressDlg& dialog_;
    mutable std::mutex mutex_;
    std::string text_;
    std::atomic<bool> handedOver_{false};
  };

  // The engines' progress bar, which stays hidden; kept and shown like the status text.
  class ProgressBarWindow final : public platform::ProgressBar {
   public:
    explicit ProgressBarWindow(CRepairProgressDlg& dialog) : dialog_(dialog) {}
    void SetRange(int lower, int upper) override;
    void SetPosition(int position) override;
    void StepIt() override;

   private:
    void HandOver();
    void Show();
    CRepairProgressDlg& dialog_;
    std::mutex mutex_;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    std::atomic<bool> handedOver_{false};
  };

  void OnInitDialog(wxInitDialogEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void ApplyResultView(const std::string& runFolder);
  // Without a worker the run ends at once, as a run of no rows would.
  void EndRunWithoutWorker();
  // Runs the call on the user-interface thread and waits until it has returned, or until the
  // dialog goes.
  void RunOnUiThreadAndWait(std::function<void()> call);

  // The worker's own copy of the rows' paths.
  std::vector<std::string> workerPaths_;
  StatusTextWindow statusWindow_{*this};
  ProgressBarWindow progressWindow_{*this};
  std::thread worker_;
  bool initialised_ = false;

  std::mutex handOverMutex_;
  std::condition_variable handOverDone_;
  // Set when the dialog goes: the worker waits for nothing more.
  bool abandoned_ = false;
};

}  // namespace wexolt
