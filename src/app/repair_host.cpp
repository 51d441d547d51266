// The per-file driver: picks the salvage path for one input, falls back from the package path to
// the binary one when the package path left nothing, and judges the file by its output folder.

#include "app/repair_host.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/file_type.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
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

bool HoldsPlainFiles(const std::string& folder) {
  std::vector<std::string> files;
  ListFolderFiles(folder, &files);
  return !files.empty();
}

// Done when the picture sub-folder or the folder itself holds a plain file; otherwise the folder
// goes with everything below it, so that a failed file leaves nothing behind.
bool JudgeOutputFolder(const std::string& outputFolder, std::string_view pictureFolder) {
  if (HoldsPlainFiles(outputFolder + std::string(pictureFolder)) ||
      HoldsPlainFiles(outputFolder)) {
    return true;
  }
  DeleteFolderTree(outputFolder);
  return false;
}

// One raw-text document: the engine's scratch text of the given reading, written under the
// input's name with the suffix, or under the fall-back name when that path would be too long.
void WriteRawTextDocument(CDocRepair& engine, int flag, std::string_view sourcePath,
                          const std::string& outputFolder, std::string_view suffix,
                          std::string_view fallBackName) {
  const std::string textPath = engine.ExtractRawText(flag);
  if (textPath.empty()) {
    return;
  }
  // The text is the user's: it goes on every way out of here, also when something throws.
  struct TextRemover {
    const std::string& path;
    ~TextRemover() { platform::RemoveFile(path); }
  } remover{textPath};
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
  if (DetectPackageFile(sourcePath) == 0) {
    RepairDocFile(sourcePath, progressWnd, statusWnd, folder);
    return JudgeOutputFolder(folder, kDocPictureFolder);
  }

  if (packageFiles != nullptr) {
    packageFiles->emplace_back(sourcePath);
  }
  {
    // The timer spans the repair routine only, not the engine's making and clearing up.
    CDocxRepair engine(platform::GetFileExtension(sourcePath), SystemWordProcessor());
    SetPopupTimer();
    engine.RepairPackage(sourcePath, folder, statusWnd, progressWnd);
    KillPopupTimer();
  }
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
  SetPopupTimer();
  {
    CImageExtractor carver;
    carver.ExtractImages(sourcePath, folder, statusWnd, progressWnd, m_pImageControl);
  }
  {
    CDocRepair engine(SystemWordProcessor());
    engine.RepairCompoundFile(sourcePath, progressWnd, statusWnd, folder);
    WriteRawTextDocument(engine, 0, sourcePath, folder, "_RAW", "SlvFile.Doc");
    WriteRawTextDocument(engine, 1, sourcePath, folder, "_RAW(2)", "SlvFile(2).Doc");
    if (statusWnd != nullptr) {
      statusWnd->SetText("Done");
    }
    // Leaving the block ends the word processor and clears the engine's scratch folder, still
    // under the timer.
  }
  KillPopupTimer();
}

}  // namespace wexolt
