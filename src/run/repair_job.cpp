// The worker loop of a repair run.

#include "run/repair_job.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/stop_signal.h"
#include "platform/temp_folder.h"
#include "platform/write_failures.h"
#include "run/repair_host.h"
#include "run/row_status.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/output_naming.h"
#include "wordout/word_presence.h"

namespace wexolt {

std::string g_strCurrentOutputFolder;
CRepairHost* g_pRepairHost = nullptr;

namespace {

constexpr std::string_view kProcessingFileText = "Processing File:";
constexpr std::string_view kPathTooLongText =
    "Select diffrent save location  as destination path length is too big";

struct FileOutcome {
  bool done = false;
  // The message of what kept the file from being written, when the file is not to blame.
  std::string_view fault;
};

// Makes the file's folder and runs the file through the host's driver into it.
FileOutcome RepairIntoFolder(const std::string& path, const std::string& folder,
                             RepairRunView& view, std::vector<std::string>* packageFiles) {
  const platform::WriteFailureWatch writes;
  CPathMaker().CreatePath(folder);
  // Nothing the engines made could be kept, so the file is not run.
  if (!platform::IsWritableFolder(folder)) {
    return {false, kDestinationUnwritableMessage};
  }
  FileOutcome outcome;
  outcome.done =
      g_pRepairHost->RepairFile(path, view.ProgressBar(), view.StatusText(), folder, packageFiles);
  // The writers removed what they could not finish; the run goes on with the next file.
  if (writes.DiskFilled()) {
    outcome.fault = kDiskFullMessage;
  } else if (!outcome.done && !platform::IsWritableFolder(platform::GetPrivateTempFolder())) {
    outcome.fault = kTempUnwritableMessage;
  }
  return outcome;
}

}  // namespace

void CRepairJob::RunRepairLoop(RepairRunView& view) {
  m_bBusy = true;
  view.HideSavedLocation();
  std::vector<std::string> packageFiles;
  // What kept files from being written, where the files themselves are not to blame; each is said
  // after every file it failed and once in the closing message, in the order first met.
  std::vector<std::string_view> faults;

  // Rows may be added while the run goes on, so the count is read again before every row.
  for (int i = 0; i < view.RowCount(); ++i) {
    if (platform::StopSignalled()) {
      m_bStopRequested = true;
    }
    if (m_bStopRequested) {
      break;
    }
    const std::string path = view.RowPath(i);
    view.SetFileText(std::string(kProcessingFileText) + path);
    const std::string folder =
        MakeFileOutputFolder(m_strRunFolder, platform::GetFileNameFromPath(path));
    g_strCurrentOutputFolder = folder;
    view.SetRowStatus(i, kProcessingStatus);
    view.PlayAnimation();

    if (IsFileFolderTooLong(folder)) {
      // Skipped: no folder, no driver. The row shows only the message, neither done nor failed.
      view.SetRowPath(i, kPathTooLongText);
      view.SetRowStatus(i, "");
      view.StopAnimation();
      continue;
    }

    bool done = false;
    // No free folder name or no host: the file cannot be run, and nothing is made for it.
    if (!folder.empty() && g_pRepairHost != nullptr) {
      const FileOutcome outcome = RepairIntoFolder(path, folder, view, &packageFiles);
      done = outcome.done;
      if (!outcome.fault.empty()) {
        if (platform::StatusWindow* status = view.StatusText(); status != nullptr) {
          status->SetText(outcome.fault);
        }
        if (std::find(faults.begin(), faults.end(), outcome.fault) == faults.end()) {
          faults.push_back(outcome.fault);
        }
      }
    }
    if (done) {
      view.SetRowImage(i, kRowImageDone);
      view.SetRowStatus(i, kDoneStatus);
      view.SetFileText(folder);
    } else {
      view.SetRowImage(i, kRowImageFailed);
      view.SetRowStatus(i, kFailedStatus);
    }
    view.StopAnimation();
  }

  view.ShowResult(m_strRunFolder);
  // The word processor is asked only when packages were among the files.
  if (!packageFiles.empty() && IsOldWord()) {
    view.ShowPackageNotice(packageFiles);
  }
  std::string closing(m_bStopRequested ? kStoppedMessage : kFinishedMessage);
  for (const std::string_view fault : faults) {
    closing.append("\n").append(fault);
  }
  view.ShowMessage(closing);
  m_bBusy = false;
}

}  // namespace wexolt
