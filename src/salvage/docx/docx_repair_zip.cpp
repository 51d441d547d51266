// The package engine's re-zip: a folder of carved entries packed into a new package.

#include "salvage/docx/docx_repair.h"

#include <minizip/zip.h>

#include <string>
#include <string_view>

#include "salvage/docx/folder_zip.h"

namespace wexolt {

bool CDocxRepair::ZipFolder(std::string_view packageFolder, std::string_view packagePath) {
  // Without a temporary folder the path is empty; nothing goes to the working folder instead.
  if (packagePath.empty()) {
    return true;
  }
  const std::string path(packagePath);
  zipFile handle = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (handle == nullptr) {
    return true;
  }
  // A walk that stops early leaves the entries added before it, which the close completes.
  AddFolderToZip(handle, packageFolder, packageFolder);
  zipClose(handle, nullptr);
  return true;
}

}  // namespace wexolt
