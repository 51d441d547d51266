/*
 * Clears an earlier run's leftovers from the private temporary folder, and does nothing when there
 * is no such folder. It clears the package engine's fixed names and hands the folder to the
 * office-session and binary-engine cleanups. It then walks the folder's top level, removing files
 * with the scratch package prefix and folders whose names are GUIDs.
 */
#include "salvage/left_scratch.h"

#include <string>

#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/office/office_leftovers.h"
#include "platform/temp_folder.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/docx/package_scratch.h"

namespace wexolt {

void RemoveLeftScratch() {
  const std::string folder = platform::GetPrivateTempFolder();
  if (folder.empty()) {
    return;
  }
  // With an empty extension the two re-zipped package names match no earlier run's files. The
  // prefix check in the loop below removes those files, whatever extension they had.
  ClearPackageScratch(PackageScratch(folder, ""));
  platform::office::RemoveLeftOfficeSessions(folder);
  DeleteFolderTree(DocScratchFolderIn(folder));
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    if (entry.kind == platform::EntryKind::kFile && entry.name.starts_with(kScratchPackagePrefix)) {
      platform::RemoveFile(folder + entry.name);
    } else if (entry.kind == platform::EntryKind::kFolder && platform::IsGuidName(entry.name)) {
      DeleteFolderTree(folder + entry.name);
    }
  }
}

}  // namespace wexolt
