#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/automation/report_windows.h"
#include "salvage/docx/descriptor_finder.h"
#include "salvage/docx/entry_budget.h"
#include "salvage/docx/entry_data.h"
#include "salvage/docx/entry_folders.h"
#include "salvage/docx/local_file_header.h"
#include "salvage/docx/package_scratch.h"
#include "salvage/word_processor.h"

namespace wexolt {

// Holds the read handle on a damaged package; not open when none is held.
class CHandleHolder {
 public:
  CHandleHolder() = default;
  virtual ~CHandleHolder();
  CHandleHolder(const CHandleHolder&) = delete;
  CHandleHolder& operator=(const CHandleHolder&) = delete;

  platform::File handle;
};

// The package engine: one object per damaged Open XML package, made by the per-file driver on the
// worker thread and destroyed when that file is finished. The scratch names are fixed, so only one
// may exist at a time. Its routines live in files named after the engine and their job
// (docx_repair_<job>.cpp), each named beside its section below; the object's life, the status
// text and the saves, which go through the word processor it was given, are in docx_repair.cpp.
class CDocxRepair {
 public:
  // Resolves the scratch names, clears the scratch area left by an earlier run and readies the
  // calling thread for automation.
  explicit CDocxRepair(std::string extension, WordProcessor& word = AbsentWordProcessor());
  // Clears the scratch area, the text files included, and ends every word-processor process.
  ~CDocxRepair();
  CDocxRepair(const CDocxRepair&) = delete;
  CDocxRepair& operator=(const CDocxRepair&) = delete;

  // Sets the text of the status window; does nothing without one.
  void ShowStatusText(std::string_view text);

  // Salvages the package into the output folder: the word processor's repairs of the input and of
  // two packages rebuilt from the carved entries, the pictures and a text document. Always true
  // (docx_repair_routine.cpp).
  bool RepairPackage(std::string_view sourcePath, std::string_view outputFolderArgument,
                     platform::StatusWindow* status, platform::ProgressBar* progress);

  // Carving of the zip entries (docx_repair_carving.cpp).
  // Opens the package for reading, closing a handle still held; it stays open until the object
  // goes.
  bool OpenSourceFile(std::string_view sourcePath);
  // Scans the source for signatures and extracts every entry into the scratch folder, block by
  // block, until the entries' budget is spent.
  bool SalvageZipEntries();
  void CollectSignatureOffsets(const std::uint8_t* block, std::uint32_t length,
                               std::int64_t blockOffset);
  void ExtractAllEntries(std::string_view packageFolder);
  void ExtractEntry(std::string_view packageFolder, std::int64_t headerOffset);
  // Both extractions tell whether a file of the entry was written without error: false when none
  // was made (it could not be, or a deflated entry had no data) or when a write failed.
  bool ExtractStoredEntry(std::string_view name, std::int64_t dataOffset,
                          const LocalFileHeader& header, std::string_view packageFolder);
  bool ExtractDeflatedEntry(std::string_view name, std::int64_t dataOffset,
                            const LocalFileHeader& header, std::string_view packageFolder);
  // The first descriptor the scan finds behind the data offset; the outputs stay as they were
  // when there is none.
  void ReadDataDescriptor(std::int64_t dataOffset, std::uint32_t* crc,
                          std::uint32_t* compressedSize, std::uint32_t* uncompressedSize);

  // Packs every file under the folder into a new package at the path (docx_repair_zip.cpp).
  bool ZipFolder(std::string_view packageFolder, std::string_view packagePath);

  // Overwrites the package's fixed parts with built-in texts, empties the references of the main
  // document part and removes its pictures (docx_repair_fixed_parts.cpp).
  void RebuildFixedParts(std::string_view packageFolder);

  // Empty the first relationship or picture reference of each line of a document part, joining
  // its lines (docx_repair_id_blanking.cpp).
  void ClearRelationshipIds(std::string_view partPath);
  void ClearEmbedIds(std::string_view partPath);

  // Writes the text between the tags of a document part into the text scratch file; its path,
  // or "" when either file could not be opened (docx_repair_xml_text.cpp).
  std::string ExtractXmlText(std::string_view partPath);

  // Saves through the word processor (docx_repair.cpp).
  // Has the word processor open a package with its repair option and save it.
  bool SaveThroughWord(std::string_view openPath, std::string_view savePath);
  // A document of the main part's text and the package's pictures, or a ".txt" copy of the text.
  bool WriteTextDocument(std::string_view outputName, std::string_view textPath);

  // The read handle on the damaged package; closed last, when the object goes.
  CHandleHolder sourceHandle;
  // File offsets of the zip local-header signatures found in the block of the package scanned
  // last, in file order.
  std::vector<std::int64_t> localHeaderOffsets;
  // Finds the data-descriptor signatures of the package as the scan would record them.
  DescriptorFinder descriptorFinder;
  platform::StatusWindow* statusWnd = nullptr;
  platform::ProgressBar* progressWnd = nullptr;
  // The input's extension, dot included, such as ".docx".
  std::string extension;
  // The per-file output folder as the repair routine received it.
  std::string outputFolder;

 private:
  // The package's size as it was opened; asked of the system once rather than for every entry.
  // Nothing of the package past it is read, so a package that grows is read as it was.
  std::uint64_t sourceLength_ = 0;
  // The bytes of the package the disk really holds, holes left out: what its budget goes by.
  std::uint64_t sourceHeldBytes_ = 0;
  // The word processor the saves and the text document go through.
  WordProcessor& wordProcessor_;
  // The scratch names, as they were when the object was made.
  const PackageScratch scratch_;
  // Whether the last save through the word processor found none that could be started.
  bool wordNotStarted_ = false;
  // What the carved entries may still write, and whether one was cut short.
  EntryBudget entryBudget_;
  // The folders made below the scratch folder for the carved entries.
  EntryFolders entryFolders_{entryBudget_};
  // The block being scanned, with the bytes of a header that starts near its end, its offset in
  // the source and the number of bytes it holds.
  std::vector<std::uint8_t> scanBlock_;
  std::uint64_t scanBlockOffset_ = 0;
  std::size_t scanBlockHeld_ = 0;
  // The windows an entry is read through and written with, kept from one entry to the next.
  std::vector<std::uint8_t> entryWindow_ = std::vector<std::uint8_t>(platform::kStreamWindow);
  EntryDataWriter entryWriter_;
};

// Makes the file writable, then removes it when asked; failures are ignored. Returns the path.
std::string ClearAttributesAndRemove(std::string_view path, bool remove);

// Write a new file at the path, replacing any file of that name, read-only or not, and creating
// the folders above it. Nothing is written when the file cannot be opened. The text is written
// in text mode: each "\n" becomes "\r\n", with no byte-order mark.
void WriteTextFile(std::string_view path, std::string_view text);
void WriteBinaryFile(std::string_view path, const std::uint8_t* bytes, std::uint32_t length);

}  // namespace wexolt
