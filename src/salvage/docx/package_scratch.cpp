/*
 * Names the scratch folder and files that a package's repair uses inside one temp folder, and
 * removes them again. PackageScratch joins each fixed name to the folder. Each path function
 * builds a PackageScratch over the private temp folder and takes one member from it; only the two
 * package names use the extension.
 */
#include "salvage/docx/package_scratch.h"

#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "salvage/doc/folder_utils.h"

namespace wexolt {

namespace {

std::string InFolder(std::string_view folder, std::string_view name) {
  // Names are appended directly, so the folder must end in a separator: "/tmp/w/" gives
  // "/tmp/w/temp12temp.zip". An empty folder yields empty paths, which ClearPackageScratch then
  // skips.
  return folder.empty() ? std::string() : std::string(folder) + std::string(name);
}

std::string PackageName(char number, std::string_view extension) {
  // The prefix, the digit, then the extension: '2' with ".docx" gives the prefix followed by
  // "2.docx".
  return std::string(kScratchPackagePrefix) + number + std::string(extension);
}

}  // namespace

PackageScratch::PackageScratch(std::string_view folder, std::string_view extension)
    : tempFolder(folder),
      packageFolder(InFolder(folder, "TempDirPemby/")),
      entryZip(InFolder(folder, "temp12temp.zip")),
      firstPackage(InFolder(folder, PackageName('1', extension))),
      secondPackage(InFolder(folder, PackageName('2', extension))),
      xmlText(InFolder(folder, "Pe0121test.txt")),
      rewrittenPart(InFolder(folder, "Pe0121testTemp.txt")) {}

void ClearPackageScratch(const PackageScratch& scratch) {
  DeleteFolderTree(scratch.packageFolder);
  for (const std::string* path : {&scratch.firstPackage, &scratch.secondPackage, &scratch.entryZip,
                                  &scratch.xmlText, &scratch.rewrittenPart}) {
    if (!path->empty()) {
      platform::RemoveFile(*path);
    }
  }
}

std::string GetTempFolderPath() { return platform::GetPrivateTempFolder(); }

// The extension only shapes the package names, so an empty one is enough for every other path.
std::string ScratchFolderPath() { return PackageScratch(GetTempFolderPath(), "").packageFolder; }

std::string ScratchZipPath() { return PackageScratch(GetTempFolderPath(), "").entryZip; }

std::string FirstScratchPackagePath(std::string_view extension) {
  return PackageScratch(GetTempFolderPath(), extension).firstPackage;
}

std::string SecondScratchPackagePath(std::string_view extension) {
  return PackageScratch(GetTempFolderPath(), extension).secondPackage;
}

std::string XmlTextPath() { return PackageScratch(GetTempFolderPath(), "").xmlText; }

std::string RewrittenPartPath() { return PackageScratch(GetTempFolderPath(), "").rewrittenPart; }

}  // namespace wexolt
