#pragma once

#include <string>
#include <string_view>

namespace wexolt {

// How the names of the package engine's two re-zipped packages begin; "1" or "2" and the input's
// extension, whatever it is, follow.
inline constexpr std::string_view kScratchPackagePrefix = "temp12swe";

// The fixed scratch names of the package engine, all directly in the private temporary folder.
// Each is empty when there is no temporary folder, so that nothing lands in the working folder
// instead. An engine object resolves them once, when it is made.
struct PackageScratch {
  // The names in tempFolder (which ends in the separator or is empty) for a package of the
  // extension, dot included.
  PackageScratch(std::string_view tempFolder, std::string_view extension);

  // The temporary folder itself, with its trailing separator.
  std::string tempFolder;
  // The folder tree of the salvaged package entries, with its trailing separator.
  std::string packageFolder;
  // The name of the one-entry zip through which deflated entries were once extracted. Entries
  // are now inflated straight into their files, so nothing writes it; it is still removed with
  // the rest, since an earlier version may have left one behind.
  std::string entryZip;
  // The salvaged folder re-zipped as found.
  std::string firstPackage;
  // The salvaged folder re-zipped after the fixed parts were rewritten.
  std::string secondPackage;
  // The text of the main document part; it lives until the repair routine or the engine ends.
  std::string xmlText;
  // The main document part as rewritten with its reference values blanked.
  std::string rewrittenPart;
};

// Removes the scratch names, the folder tree of the entries included. Scratch left by an earlier
// package, or by this one, goes before and after any work; the text files too, since a user's
// document text must not outlive the run that took it out.
void ClearPackageScratch(const PackageScratch& scratch);

// The user's private temporary folder with its trailing separator; empty when there is none.
std::string GetTempFolderPath();
// The names above in the private temporary folder as it is at the call, for callers without an
// engine object.
std::string ScratchFolderPath();
std::string ScratchZipPath();
std::string FirstScratchPackagePath(std::string_view extension);
std::string SecondScratchPackagePath(std::string_view extension);
std::string XmlTextPath();
std::string RewrittenPartPath();

}  // namespace wexolt
