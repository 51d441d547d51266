#include "salvage/doc/doc_repair.h"

#include <algorithm>

#include "platform/automation/automation_registry.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "platform/write_budget.h"
#include "salvage/doc/folder_utils.h"
#include "wordout/terminate_word.h"

namespace wexolt {

CDocRepair::CDocRepair() { platform::InitializeAutomationForThread(); }

CDocRepair::~CDocRepair() {
  sourceFile.Close();
  TerminateWord();
  DeleteFolderTree(GetDocScratchFolder());
}

std::uint64_t CDocRepair::ScratchBytesLeft() const {
  const std::uint64_t budget = platform::WriteBudgetFor(fileLength);
  return scratchWritten >= budget ? 0 : budget - scratchWritten;
}

std::uint64_t CDocRepair::TakeScratchBytes(std::uint64_t count) {
  const std::uint64_t granted = std::min(count, ScratchBytesLeft());
  scratchWritten += granted;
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
  scratchWritten += count;
  return true;
}

void CDocRepair::ReportScratchCut() {
  if (scratchCut) {
    return;
  }
  scratchCut = true;
  if (statusWnd != nullptr) {
    statusWnd->SetText(kScratchCutText);
  }
}

std::string GetDocScratchFolder() {
  const std::string temp = platform::GetPrivateTempFolder();
  if (temp.empty()) {
    return {};
  }
  std::string folder = temp + "qiltemp/";
  platform::CreateFolder(folder);
  return folder;
}

}  // namespace wexolt
