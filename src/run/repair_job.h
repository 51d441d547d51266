#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/report_windows.h"

namespace wexolt {

class CRepairHost;

// Row images of the status list.
inline constexpr int kRowImagePending = 0;
inline constexpr int kRowImageDone = 1;
inline constexpr int kRowImageFailed = 2;

// The closing messages of a run.
inline constexpr std::string_view kStoppedMessage = "Process stopped by user.";
inline constexpr std::string_view kFinishedMessage = "Repairing process has been done.";
// Shown in the status line after a file during which the disk filled, and added on a line of its
// own to the closing message of such a run.
inline constexpr std::string_view kDiskFullMessage = "Not enough space on the disk.";
// Said the same way after a file that failed because no folder could be made for it in the run
// folder, or because the private temporary folder is missing, not a folder or read-only.
inline constexpr std::string_view kDestinationUnwritableMessage =
    "Cannot write to the destination folder.";
inline constexpr std::string_view kTempUnwritableMessage = "Cannot write to the temporary folder.";

// What a repair run shows: the status list's rows, the texts, the animation, the end-of-run
// controls, the notice of package files and the closing message. The progress dialog implements
// it and hands every call to the user-interface thread; tests record the calls.
class RepairRunView {
 public:
  virtual ~RepairRunView() = default;

  virtual int RowCount() const = 0;
  // Column 1: the input path, or the message of a skipped file.
  virtual std::string RowPath(int row) const = 0;
  virtual void SetRowPath(int row, std::string_view text) = 0;
  // Column 2: empty or one of the status words of run/row_status.h.
  virtual void SetRowStatus(int row, std::string_view text) = 0;
  virtual void SetRowImage(int row, int image) = 0;
  // The text naming the file in hand, then its output folder.
  virtual void SetFileText(std::string_view text) = 0;
  // The animation plays, endlessly, while a file is processed.
  virtual void PlayAnimation() = 0;
  virtual void StopAnimation() = 0;
  // Hides the saved location's label and link, as at the start of a run.
  virtual void HideSavedLocation() = 0;
  // Turns the dialog into its result view: the saved location shown with the run folder as its
  // link, the animation, Stop, the progress bar, the status text and the file text hidden (the
  // last emptied), OK shown.
  virtual void ShowResult(std::string_view runFolder) = 0;
  // The notice asking to repair the package files with a newer word processor; modal.
  virtual void ShowPackageNotice(const std::vector<std::string>& packageFiles) = 0;
  // A message box with OK; modal.
  virtual void ShowMessage(std::string_view text) = 0;

  // The job's report windows, handed to the engines.
  virtual platform::StatusWindow* StatusText() = 0;
  virtual platform::ProgressBar* ProgressBar() = 0;
};

// The per-file output folder of the file in hand; set by the worker for every file.
extern std::string g_strCurrentOutputFolder;
// The host whose driver the worker calls; set before the worker starts.
extern CRepairHost* g_pRepairHost;

// The job record of one repair run, which the progress dialog holds.
class CRepairJob {
 public:
  // Runs every row of the view through the host's driver, then shows the result. Worker thread.
  void RunRepairLoop(RepairRunView& view);

  // The run folder, ending in the separator.
  std::string m_strRunFolder;
  // Set from the user-interface thread; looked at before each file.
  std::atomic<bool> m_bStopRequested{false};
  // True until the worker has shown its closing message.
  std::atomic<bool> m_bBusy{true};
};

}  // namespace wexolt
