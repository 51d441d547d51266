// The per-file driver: picks the salvage path for one input, falls back from the package path to
// the binary one when the package path left nothing, and judges the file by its output folder.

#include "run/repair_host.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/pinned_length.h"
#include "platform/write_failures.h"
#include "run/file_type.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/doc/image_extractor.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/output_naming.h"
#include "salvage/picture_folders.h"
#include "wordout/automation_word_processor.h"
#include "wordout/word_presence.h"

namespace wexolt {

namespace {

// Keeps the host's pop-up timer armed for the scope's life: it is killed on every way out, also
// when an engine throws.
class PopupTimerScope {
 public:
  explicit PopupTimerScope(CRepairHost& host) : host_(host) { host_.SetPopupTimer(); }
  ~PopupTimerScope() { host_.KillPopupTimer(); }
  PopupTimerScope(const PopupTimerScope&) = delete;
  PopupTimerScope& operator=(const PopupTimerScope&) = delete;

 private:
  CRepairHost& host_;
};

bool HoldsPlainFiles(const std::string& folder) {
  std::vector<std::string> files;
  ListFolderFiles(folder, &files);
  return !files.empty();
}

// Nothing that holds nothing is kept: the zero-byte files of the folder and of its picture
// folders go, whoever wrote them, and so do the picture folders that are then empty.
void DropEmptyOutput(const std::string& outputFolder) {
  for (const std::string_view sub : {std::string_view(), std::string_view(kDocPictureFolder),
                                     std::string_view(kPackagePictureFolder)}) {
    const std::string folder = outputFolder + std::string(sub);
    std::vector<std::string> files;
    ListFolderFiles(folder, &files);
    for (const std::string& file : files) {
      if (platform::FileSizeAt(file) == 0) {
        platform::RemoveFile(file);
      }
    }
    if (!sub.empty()) {
      platform::RemoveFolder(folder);
    }
  }
}

// Done when the picture sub-folder or the folder itself holds a plain file; otherwise the folder
// goes with everything below it, so that a failed file leaves nothing behind.
bool JudgeOutputFolder(const std::string& outputFolder, std::string_view pictureFolder) {
  DropEmptyOutput(outputFolder);
  if (HoldsPlainFiles(outputFolder + std::string(pictureFolder)) ||
      HoldsPlainFiles(outputFolder)) {
    return true;
  }
  DeleteFolderTree(outputFolder);
  return false;
}

// One raw-text document: the engine's scratch text of the given reading, written under the
// input's name with the suffix, or under the fall-back name when that path would be too long.
void WriteRawTextDocument(CDocRepair& engine, RawTextMode mode, std::string_view sourcePath,
                          const std::string& outputFolder, std::string_view suffix,
                          std::string_view fallBackName) {
  const platform::WriteFailureWatch watch;
  const std::string textPath = engine.ExtractRawText(mode);
  if (textPath.empty()) {
    return;
  }
  // The text is the user's: it goes on every way out of here, also when something throws.
  struct TextRemover {
    const std::string& path;
    ~TextRemover() { platform::RemoveFile(path); }
  } remover{textPath};
  // A text that a failed write cut short is not the file's text, and an empty one is nothing.
  if (watch.AnyFailed() || platform::FileSizeAt(textPath) == 0) {
    return;
  }
  const std::string_view extension = IsOldWord() ? ".doc" : ".docx";
  engine.WriteDocTextDocument(
      OutputNameOrFallBack(outputFolder,
                           platform::GetFileNameFromPath(sourcePath) + std::string(suffix) +
                               std::string(extension),
                           fallBackName),
      textPath);
}

}  // namespace

bool CRepairHost::RepairFile(std::string_view sourcePath, platform::ProgressBar* progressWnd,
                             platform::StatusWindow* statusWnd, std::string_view outputFolder,
                             std::vector<std::string>* packageFiles) {
  const std::string folder(outputFolder);
  // Nothing can be salvaged from an input that cannot be read, and a folder, a pipe or a device
  // is not read at all: the file fails at once and leaves no folder.
  if (!platform::IsReadableFile(sourcePath)) {
    DeleteFolderTree(folder);
    return false;
  }
  // Every engine that opens the input reads it as it is now, however much it grows meanwhile.
  const platform::PinnedLength pinned(sourcePath);
  if (DetectPackageFile(sourcePath) == 0) {
    RepairDocFile(sourcePath, progressWnd, statusWnd, folder);
    return JudgeOutputFolder(folder, kDocPictureFolder);
  }

  if (packageFiles != nullptr) {
    packageFiles->emplace_back(sourcePath);
  }
  {
    // The timer spans the repair routine only, not the engine's making and clearing up: it is
    // armed after the engine is made and killed before the engine goes.
    CDocxRepair engine(platform::GetFileExtension(sourcePath), SystemWordProcessor());
    const PopupTimerScope timer(*this);
    engine.RepairPackage(sourcePath, folder, statusWnd, progressWnd);
  }
  DropEmptyOutput(folder);
  if (!HoldsPlainFiles(folder)) {
    RepairDocFile(sourcePath, progressWnd, statusWnd, folder);
  }
  // Pictures carved by the fall-back do not count: only the package's own media do.
  return JudgeOutputFolder(folder, kPackagePictureFolder);
}

void CRepairHost::RepairDocFile(std::string_view sourcePath, platform::ProgressBar* progressWnd,
                                platform::StatusWindow* statusWnd,
                                std::string_view outputFolder) {
  const std::string folder(outputFolder);
  const PopupTimerScope timer(*this);
  {
    CImageExtractor carver;
    carver.ExtractImages(sourcePath, folder, statusWnd, progressWnd, m_pImageControl);
  }
  {
    CDocRepair engine(SystemWordProcessor());
    engine.RepairCompoundFile(sourcePath, progressWnd, statusWnd, folder);
    WriteRawTextDocument(engine, RawTextMode::kTextBlocksOnly, sourcePath, folder, "_RAW",
                         "SlvFile.Doc");
    WriteRawTextDocument(engine, RawTextMode::kWithBinaryRuns, sourcePath, folder, "_RAW(2)",
                         "SlvFile(2).Doc");
    if (statusWnd != nullptr) {
      statusWnd->SetText("Done");
    }
    // Leaving the block ends the word processor and clears the engine's scratch folder, still
    // under the timer.
  }
}

}  // namespace wexolt
