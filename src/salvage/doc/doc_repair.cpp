#include "salvage/doc/doc_repair.h"

#include "platform/automation_registry.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "salvage/doc/folder_utils.h"
#include "wordout/terminate_word.h"

namespace wexolt {

CDocRepair::CDocRepair() { platform::InitializeAutomationForThread(); }

CDocRepair::~CDocRepair() {
  sourceFile.Close();
  TerminateWord();
  DeleteFolderTree(GetDocScratchFolder());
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
