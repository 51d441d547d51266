#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/report_windows.h"

namespace wexolt {

// The binary engine: one object per binary input file, made by the per-file driver on the
// worker thread and destroyed when that file is finished. Its routines live in several files:
// the compound-file reader, the directory scan and rebuild, the repair routine, the raw text, and
// the saves and text documents through the word processor.
class CDocRepair {
 public:
  // Readies the calling thread for automation.
  CDocRepair();
  // Closes the input, ends every word-processor process and deletes the scratch folder.
  virtual ~CDocRepair();
  CDocRepair(const CDocRepair&) = delete;
  CDocRepair& operator=(const CDocRepair&) = delete;

  // Compound-file reader.
  bool LoadFat();
  std::int32_t ReadDifatEntries(const std::int32_t* values, std::uint32_t byteCount,
                                std::vector<std::int32_t>* list);
  void AppendFatEntries(const std::int32_t* values, std::uint32_t byteCount,
                        std::vector<std::int32_t>* fat);
  void SetErrorText(std::string_view text);
  std::string ExtractChain(std::int32_t startSector);

  // Directory scan and stream rebuild.
  bool ScanDirectory(std::int64_t offset, platform::File& file);
  std::string RebuildDoc(std::string_view tablePath, std::string_view wordDocumentPath,
                         std::string_view dataPath, std::string_view zeroTablePath);

  // The repair routine: the input as it is, then the header's directory, then every root entry.
  bool RepairCompoundFile(std::string_view sourcePathValue, platform::ProgressBar* progress,
                          platform::StatusWindow* status, std::string_view outputFolderValue);
  bool FindRootEntries(std::vector<std::int64_t>* list);

  // Raw text: a new scratch text file of what reads as text; "" when it cannot be created.
  std::string ExtractRawText(int flag);

  // Saves through the word processor.
  bool SaveDocThroughWord(std::string_view docPath);
  // A document of the raw text and the carved pictures, or a ".txt" copy of the text.
  bool WriteDocTextDocument(std::string_view outputName, std::string_view textPath);

  // The input, opened read-only by the repair routine.
  platform::File sourceFile;
  // Last error of the engine; never shown.
  std::string errorText;
  std::array<std::uint8_t, 512> headerBytes{};
  // FAT sector numbers, used only while LoadFat runs.
  std::vector<std::int32_t> fatSectors;
  std::vector<std::int32_t> fatEntries;
  std::uint32_t fileLength = 0;
  // This object's copy of the built-in blank document.
  std::string templatePath;
  platform::ProgressBar* progressWnd = nullptr;
  platform::StatusWindow* statusWnd = nullptr;
  // The per-file output folder, with its trailing separator.
  std::string outputFolder;
  // Documents saved through the word processor for this input.
  int savedCount = 0;
  std::string sourcePath;
  std::int32_t firstDirSector = 0;
};

// The binary engine's scratch folder, "qiltemp/" in the private temporary folder, with its
// trailing separator; created on every call. Empty when there is no private temporary folder.
std::string GetDocScratchFolder();

}  // namespace wexolt
