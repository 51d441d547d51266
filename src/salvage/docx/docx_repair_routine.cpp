// The package engine's repair routine: the word processor on the input as it is, then on the
// carved entries re-zipped as found, then on them with the fixed parts rebuilt; the pictures and
// the text of the main document part go to the output folder whatever the word processor did.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_move.h"
#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/path_text.h"
#include "platform/temp_folder.h"
#include "platform/write_budget.h"
#include "platform/write_failures.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/docx/folder_zip.h"
#include "salvage/output_naming.h"
#include "salvage/picture_folders.h"

namespace wexolt {

namespace {

// Shown when the write budget or an entry's inflation limit cut a carved entry short.
constexpr std::string_view kEntriesCutText = "Output limit reached: package entries were cut.\r\n";

// Without a temporary folder every scratch name is empty, and nothing is removed.
void RemoveScratchPackages(const PackageScratch& scratch) {
  for (const std::string& path : {scratch.entryZip, scratch.firstPackage, scratch.secondPackage}) {
    platform::RemoveFile(path);
  }
}

// The document's text has reached the output by the time these go.
void RemoveTextFiles(const PackageScratch& scratch) {
  for (const std::string& path : {scratch.xmlText, scratch.rewrittenPart}) {
    platform::RemoveFile(path);
  }
}

// Moves the package's pictures into the output folder's picture folder, which goes again when
// there are none. Moved rather than copied, and only once the first package holds them, so that
// the pictures lie on the disk once and not twice: they may be most of what a package writes.
// Across file systems each is copied and its scratch copy removed at once. A file already at a
// picture's name stays; the picture then goes with the package folder.
void MovePictures(std::string_view packageFolder, std::string_view outputFolder) {
  std::vector<std::string> pictures;
  if (!packageFolder.empty()) {
    ListFolderFiles(std::string(packageFolder) + "word/media/", &pictures);
  }
  const std::string pictureFolder = std::string(outputFolder) + kPackagePictureFolder;
  CPathMaker().CreatePath(pictureFolder);
  for (const std::string& picture : pictures) {
    platform::MoveFileWithoutReplacing(picture,
                                       pictureFolder + platform::GetFileNameFromPath(picture));
  }
  if (pictures.empty()) {
    DeleteFolderTree(pictureFolder);
  }
}

}  // namespace

bool CDocxRepair::RepairPackage(std::string_view sourcePath, std::string_view outputFolderArgument,
                                platform::StatusWindow* status, platform::ProgressBar* progress) {
  outputFolder = outputFolderArgument;
  const std::string& packageFolder = scratch_.packageFolder;
  DeleteFolderTree(packageFolder);
  const std::string output = platform::WithTrailingSeparator(outputFolderArgument);
  statusWnd = status;
  progressWnd = progress;
  RemoveScratchPackages(scratch_);
  DeleteFolderTree(packageFolder);
  // Made here, so that a link planted at its name goes before any part is written below it.
  platform::MakeScratchFolder(packageFolder);

  const std::string fileName = platform::GetFileNameFromPath(sourcePath);
  const std::string& firstPackage = scratch_.firstPackage;
  const std::string& secondPackage = scratch_.secondPackage;

  ShowStatusText("Opening file..");
  bool saved = false;
  // The copy is made from the package as opened, so that it and the carving read one length.
  const bool opened = OpenSourceFile(sourcePath);
  // The word processor copies a package it opens into its own scratch with the holes filled in:
  // a package longer than its write budget, one that is mostly holes, is not given to it.
  const bool wordMayTakeIt = sourceLength_ <= platform::WriteBudgetFor(sourceHeldBytes_);
  // Without a private temporary folder there is nowhere to put the copy, and a copy that could
  // not be made is not worth starting the word processor for.
  if (opened && wordMayTakeIt && !scratch_.tempFolder.empty()) {
    const std::string copyPath = scratch_.tempFolder + platform::MakeGuidName() + extension;
    if (const auto copied = platform::CopyOpenFile(sourceHandle.handle, copyPath, true)) {
      sourceHeldBytes_ = std::min(sourceHeldBytes_, *copied);
      saved = SaveThroughWord(copyPath, output + fileName);
    }
    platform::RemoveFile(copyPath);
  }

  if (!opened) {
    ShowStatusText("Opening file Fail..");
  } else {
    ShowStatusText("Opening file Done..");
    ShowStatusText("Extracting file content..");
    if (SalvageZipEntries()) {
      ShowStatusText("Extracting file content Done..");
      ShowStatusText("Making new file..");
      ShowStatusText("Making New content file..");
      // The scratch packages are for the word processor alone, which is given them only while
      // nothing was saved. When the input itself was saved, or no word processor could be
      // started for it, they are not written: deflating a large package twice would be most of
      // the time the file takes, for nothing. Its files are still made writable, as a re-zip
      // leaves them.
      const bool packagesWanted = !saved && !wordNotStarted_;
      if (packagesWanted) {
        ZipFolder(packageFolder, firstPackage);
      } else {
        MakeFolderFilesWritable(packageFolder);
      }
      MovePictures(packageFolder, output);

      ShowStatusText("Making New content file (Second attempt)..");
      RebuildFixedParts(packageFolder);
      if (packagesWanted) {
        ZipFolder(packageFolder, secondPackage);
      }

      ShowStatusText("Extracting Text..");
      const platform::WriteFailureWatch textWatch;
      const std::string textPath = ExtractXmlText(packageFolder + "word/document.xml");
      // A text that a failed write cut short is not the document's, and an empty one is nothing.
      const bool textWhole = !textPath.empty() && !textWatch.AnyFailed() &&
                             platform::FileSizeAt(textPath) > 0;
      ShowStatusText("Making new file Done..");
      if (entryBudget_.Cut()) {
        ShowStatusText(kEntriesCutText);
      }
      DeleteFolderTree(packageFolder);
      platform::RemoveFile(scratch_.entryZip);

      if (textWhole) {
        WriteTextDocument(OutputNameOrFallBack(output, fileName + "_RAW.doc", "textfile.doc"),
                          textPath);
      }
      if (platform::PathExists(firstPackage) && !saved) {
        saved = SaveThroughWord(
            firstPackage, OutputNameOrFallBack(output, fileName, NumberedRepairName(1, extension)));
        platform::RemoveFile(firstPackage);
      }
      if (platform::PathExists(secondPackage) && !saved) {
        SaveThroughWord(secondPackage, OutputNameOrFallBack(output, "Rep_" + fileName,
                                                            NumberedRepairName(2, extension)));
        platform::RemoveFile(secondPackage);
      }
    }
  }

  RemoveScratchPackages(scratch_);
  RemoveTextFiles(scratch_);
  DeleteFolderTree(packageFolder);
  return true;
}

}  // namespace wexolt
