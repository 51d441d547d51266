/*
 * Runs the binary engine's object life, its saves and its scratch budget. The constructor fixes
 * the scratch folder once, and the destructor closes the input, ends the word processor's
 * processes and removes that folder. Saves pass through the word processor, with a check against
 * the input's raw text. Every scratch write is counted in scratchWritten_ against a budget set by
 * the smaller of the file's length and its held bytes. TakeScratchBytes grants what is left,
 * ReserveScratchBytes grants all or nothing, and either reports a cut only once.
 */
#include "salvage/doc/doc_repair.h"

#include <algorithm>

#include "platform/automation/automation_registry.h"
#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/temp_folder.h"
#include "platform/write_budget.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/doc/saved_text_check.h"
#include "salvage/output_naming.h"
#include "salvage/picture_folders.h"

namespace wexolt {

std::string DocScratchFolderIn(std::string_view tempFolder) {
  // An empty temporary folder gives an empty path, which NewScratchPath and GetDocScratchFolder
  // take as having no scratch folder.
  return tempFolder.empty() ? std::string() : std::string(tempFolder) + "qiltemp/";
}

CDocRepair::CDocRepair(WordProcessor& word)
    : wordProcessor_(word), scratchFolder_(DocScratchFolderIn(platform::GetPrivateTempFolder())) {
  platform::InitializeAutomationForThread();
}

CDocRepair::~CDocRepair() {
  sourceFile.Close();
  wordProcessor_.EndProcesses();
  DeleteFolderTree(scratchFolder_);
}

bool CDocRepair::SaveDocThroughWord(std::string_view docPath) {
  // Whatever the word processor made of the file, the document must hold the input's own text.
  const auto holdsInputText = [this](const WordProcessor::TextPieces& text) {
    return SharesWordsWithRawText(text, sourceFile, fileLength);
  };
  return wordProcessor_.SaveDocument(
      docPath, MakeRepairedDocName(outputFolder, sourcePath, savedCount), &savedCount,
      holdsInputText);
}

bool CDocRepair::WriteDocTextDocument(std::string_view outputName, std::string_view textPath) {
  if (statusWnd != nullptr) {
    statusWnd->SetText("Writing text to file...");
  }
  return wordProcessor_.WriteDocTextDocument(
      outputName, textPath, PictureFolderOf(outputFolder, kDocPictureFolder), &savedCount);
}

std::string CDocRepair::NewScratchPath(std::string_view suffix) {
  // Every engine object removes the folder when it goes, so another one may have taken it since
  // the last name.
  if (scratchFolder_.empty() || !platform::MakeScratchFolder(scratchFolder_)) {
    return {};
  }
  return scratchFolder_ + platform::MakeGuidName() + std::string(suffix);
}

std::uint64_t CDocRepair::ScratchBytesLeft() const {
  const std::uint64_t budget = platform::WriteBudgetFor(std::min(fileLength, heldBytes));
  // The budget is worked out again on each call from the current lengths; once it is spent, 0 is
  // returned instead of an unsigned wrap below zero.
  return scratchWritten_ >= budget ? 0 : budget - scratchWritten_;
}

std::uint64_t CDocRepair::TakeScratchBytes(std::uint64_t count) {
  const std::uint64_t granted = std::min(count, ScratchBytesLeft());
  scratchWritten_ += granted;
  // With 100 bytes left and a count of 150, 100 are granted and counted, and the cut is reported.
  if (granted < count) {
    ReportScratchCut();
  }
  return granted;
}

bool CDocRepair::ReserveScratchBytes(std::uint64_t count) {
  if (count > ScratchBytesLeft()) {
    ReportScratchCut();
    return false;
  }
  scratchWritten_ += count;
  return true;
}

void CDocRepair::ReportScratchCut() {
  if (scratchCut_) {
    return;
  }
  scratchCut_ = true;
  if (statusWnd != nullptr) {
    statusWnd->SetText(kScratchCutText);
  }
}

std::string GetDocScratchFolder() {
  const std::string folder = DocScratchFolderIn(platform::GetPrivateTempFolder());
  if (!folder.empty()) {
    platform::MakeScratchFolder(folder);
  }
  return folder;
}

}  // namespace wexolt
