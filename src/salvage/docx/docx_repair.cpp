/*
 * Runs the package engine's life: it clears the fixed scratch area when made and again when gone,
 * readies the thread for automation and ends the word processor's processes at the end. Saves and
 * the text document go through the word processor it was given. Two helpers write a new text or
 * binary file, replacing any old one.
 */
#include "salvage/docx/docx_repair.h"

#include <utility>

#include "platform/automation/automation_registry.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/temp_folder.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/picture_folders.h"

namespace wexolt {

namespace {

// An empty path writes nothing. Otherwise the folders above are made and any old file is made
// writable and removed, so the open always makes the file anew.
void WriteNewFile(std::string_view path, platform::FileType type, const void* data,
                  std::size_t count) {
  if (path.empty()) {
    return;
  }
  CPathMaker().CreatePath(platform::GetFolderFromPath(path));
  ClearAttributesAndRemove(path, true);
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kCreateReadWrite, type)) {
    return;
  }
  // A write that fails, on a full disk say, leaves no half part behind; the run goes on, and the
  // package then lacks the part, which the word processor's repair may still take.
  const bool written = file.Write(data, count);
  file.Close();
  if (!written) {
    platform::RemoveFile(path);
  }
}

}  // namespace

CHandleHolder::~CHandleHolder() { handle.Close(); }

CDocxRepair::CDocxRepair(std::string extensionText, WordProcessor& word)
    : extension(std::move(extensionText)),
      wordProcessor_(word),
      scratch_(platform::GetPrivateTempFolder(), extension) {
  ClearPackageScratch(scratch_);
  platform::InitializeAutomationForThread();
}

CDocxRepair::~CDocxRepair() {
  ClearPackageScratch(scratch_);
  wordProcessor_.EndProcesses();
}

void CDocxRepair::ShowStatusText(std::string_view text) {
  if (statusWnd != nullptr) {
    statusWnd->SetText(text);
  }
}

bool CDocxRepair::SaveThroughWord(std::string_view openPath, std::string_view savePath) {
  return wordProcessor_.SavePackage(openPath, savePath, &wordNotStarted_);
}

bool CDocxRepair::WriteTextDocument(std::string_view outputName, std::string_view textPath) {
  // The pictures are taken from the package picture folder under outputFolder, so this depends on
  // the repair routine having set that folder first.
  return wordProcessor_.WritePackageTextDocument(
      outputName, textPath, PictureFolderOf(outputFolder, kPackagePictureFolder));
}

std::string ClearAttributesAndRemove(std::string_view path, bool remove) {
  platform::ClearAttributes(path);
  if (remove) {
    platform::RemoveFile(path);
  }
  // The path comes back even when clearing or removing it failed.
  return std::string(path);
}

void WriteTextFile(std::string_view path, std::string_view text) {
  WriteNewFile(path, platform::FileType::kText, text.data(), text.size());
}

void WriteBinaryFile(std::string_view path, const std::uint8_t* bytes, std::uint32_t length) {
  // A null pointer writes a count of zero, so WriteBinaryFile(path, nullptr, 10) leaves an empty
  // file rather than reading ten bytes from nowhere.
  WriteNewFile(path, platform::FileType::kBinary, bytes, bytes == nullptr ? 0 : length);
}

}  // namespace wexolt
