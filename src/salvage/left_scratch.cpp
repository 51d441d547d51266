#include "salvage/left_scratch.h"

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/office_leftovers.h"
#include "platform/temp_folder.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/docx/package_scratch.h"

namespace wexolt {

namespace {

// "{8-4-4-4-12}" in hexadecimal digits: the name the picture carver gives its folder.
bool IsGuidName(std::string_view name) {
  constexpr std::string_view kPattern = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (name.size() != kPattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (kPattern[i] == 'X' ? !hex : c != kPattern[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RemoveLeftScratch() {
  const std::string folder = platform::GetPrivateTempFolder();
  if (folder.empty()) {
    return;
  }
  ClearPackageScratch(PackageScratch(folder, ""));
  platform::RemoveLeftOfficeSessions(folder);
  DeleteFolderTree(DocScratchFolderIn(folder));
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    if (entry.kind == platform::EntryKind::kFile && entry.name.starts_with(kScratchPackagePrefix)) {
      platform::RemoveFile(folder + entry.name);
    } else if (entry.kind == platform::EntryKind::kFolder && IsGuidName(entry.name)) {
      DeleteFolderTree(folder + entry.name);
    }
  }
}

}  // namespace wexolt
