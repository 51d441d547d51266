#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/report_windows.h"
#include "salvage/doc/ax_image.h"

namespace wexolt {

// The pop-up timer a host runs while an engine works: on each tick it closes the word
// processor's pop-up windows and hides its main window.
inline constexpr int kPopupTimerId = 5;
inline constexpr int kPopupTimerPeriodMs = 20;

// The host of the per-file driver: the main frame, which keeps the word processor's pop-ups closed
// while its timer runs and holds the main form's hidden image control. The driver itself is
// window-free and lives here; the frame supplies the timer, tests supply a fake.
class CRepairHost {
 public:
  CRepairHost() = default;
  virtual ~CRepairHost() = default;
  CRepairHost(const CRepairHost&) = delete;
  CRepairHost& operator=(const CRepairHost&) = delete;

  // Runs one listed file into its output folder (made already, ending in the separator) and
  // judges it by what the folder then holds: true when done, false when failed, the folder then
  // gone. Every file that takes the package path is appended to packageFiles.
  bool RepairFile(std::string_view sourcePath, platform::ProgressBar* progressWnd,
                  platform::StatusWindow* statusWnd, std::string_view outputFolder,
                  std::vector<std::string>* packageFiles);
  // The binary path for one file: pictures, the binary engine, two raw-text documents.
  void RepairDocFile(std::string_view sourcePath, platform::ProgressBar* progressWnd,
                     platform::StatusWindow* statusWnd, std::string_view outputFolder);

  // Arms and kills the pop-up timer on the host's window; called from the worker thread.
  virtual void SetPopupTimer() = 0;
  virtual void KillPopupTimer() = 0;

  // The main form's hidden image control, stored before each run; not owned.
  CAxImage* m_pImageControl = nullptr;
};

}  // namespace wexolt
