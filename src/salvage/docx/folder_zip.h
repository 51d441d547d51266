#pragma once

#include <minizip/zip.h>

#include <string_view>

namespace wexolt {

// Adds every plain file under the folder, at any depth, to an open package, each under its path
// relative to the base folder. The walk is depth first in listing order; links and other special
// files are passed over, never followed. Each added file is made writable afterwards. 1 when the
// folder was walked to its end; 0 when a listing or an add failed, which stops the walk there.
int AddFolderToZip(zipFile handle, std::string_view folder, std::string_view baseFolder);

// Makes every plain file under the folder writable, walking it as AddFolderToZip does: what a
// re-zip of the folder leaves when no package is wanted.
void MakeFolderFilesWritable(std::string_view folder);

}  // namespace wexolt
