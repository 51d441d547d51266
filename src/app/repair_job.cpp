// The worker loop of a repair run and the naming of the per-file output folders.

#include "app/repair_job.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/output_naming.h"
#include "app/repair_host.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "salvage/doc/folder_utils.h"
#include "wordout/word_presence.h"

namespace wexolt {

std::string g_strCurrentOutputFolder;
CRepairHost* g_pRepairHost = nullptr;

namespace {

// The longest per-file folder path, in characters, that a file is processed into.
constexpr std::size_t kMaxFileFolderCharacters = 245;

constexpr std::string_view kProcessingFileText = "Processing File:";
constexpr std::string_view kProcessingStatus = "Processing...";
constexpr std::string_view kDoneStatus = "Done";
constexpr std::string_view kFailedStatus = "Failed";
constexpr std::string_view kPathTooLongText =
    "Select diffrent save location  as destination path length is too big";

}  // namespace

std::string MakeFileOutputFolder(std::string_view root, std::string_view name) {
  // Without a run folder the files would land in the current folder.
  if (!platform::HasTrailingSeparator(root)) {
    return {};
  }
  return FirstFreeFolder(std::string(root) + std::string(name));
}

void CRepairJob::RunRepairLoop(RepairRunView& view) {
  m_bBusy = true;
  view.HideSavedLocation();
  std::vector<std::string> packageFiles;

  // Rows may be added while the run goes on, so the count is read again before every row.
  for (int i = 0; i < view.RowCount(); ++i) {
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

    if (platform::CountCharacters(folder) > kMaxFileFolderCharacters) {
      // Skipped: no folder, no driver. The row shows only the message, neither done nor failed.
      view.SetRowPath(i, kPathTooLongText);
      view.SetRowStatus(i, "");
      view.StopAnimation();
      continue;
    }

    bool done = false;
    // No free folder name or no host: the file cannot be run, and nothing is made for it.
    if (!folder.empty() && g_pRepairHost != nullptr) {
      CPathMaker().CreatePath(folder);
      done = g_pRepairHost->RepairFile(path, view.ProgressBar(), view.StatusText(), folder,
                                       &packageFiles);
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
  view.ShowMessage(m_bStopRequested ? kStoppedMessage : kFinishedMessage);
  m_bBusy = false;
}

}  // namespace wexolt
