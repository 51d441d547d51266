#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/automation/report_windows.h"
#include "salvage/doc/raw_text_mode.h"
#include "salvage/doc/reserved_sectors.h"
#include "salvage/word_processor.h"

namespace wexolt {

// What every rebuild counts against the scratch budget besides twice its streams' bytes: it also
// writes the blank document's copy, the storage's working copies and its new file, and costs a
// save attempt through the word processor. So the number of rebuilds is bounded by the input's
// size too: 64, and 16 more per MiB of input.
inline constexpr std::uint64_t kRebuildScratchOverhead = 1024 * 1024;

// Set as the status text the first time the scratch budget cuts a rebuild.
inline constexpr char kScratchCutText[] = "Output limit reached: rebuilt documents were cut.\r\n";

// The start sectors of the four streams a directory block names ("Data", "1Table", "0Table",
// "WordDocument"); -1 for a stream that is not copied.
using StreamStarts = std::array<std::int32_t, 4>;

// What a directory block declares of its streams besides their starts (see FindBlockStreams).
struct BlockStreams {
  // The start of the block's first root entry: the mini stream.
  std::int32_t rootStart = -1;
  // Per slot, the size of the entry that gave the slot's start; 0 when none did.
  std::array<std::uint32_t, 4> sizes{};
  // The starts of the block's root entry and of its streams stored in sectors of the file.
  std::vector<std::int32_t> sectorStarts;
};

// The binary engine: one object per binary input file, made by the per-file driver on the
// worker thread and destroyed when that file is finished. Its routines live in files named after
// the engine and their job (doc_repair_<job>.cpp), each named beside its section below; the
// object's life, the saves, which go through the word processor it was given, and the scratch
// budget are in doc_repair.cpp.
class CDocRepair {
 public:
  // Readies the calling thread for automation and resolves the scratch folder.
  explicit CDocRepair(WordProcessor& word = AbsentWordProcessor());
  // Closes the input, ends every word-processor process and deletes the scratch folder.
  virtual ~CDocRepair();
  CDocRepair(const CDocRepair&) = delete;
  CDocRepair& operator=(const CDocRepair&) = delete;

  // Compound-file reader (doc_repair_reader.cpp). LoadFat takes the FAT the header names; when that
  // FAT does not describe the file and mark its own sectors, it looks for the FAT by the shape of
  // its sectors. It reserves the FAT, DIFAT, directory and mini-FAT sectors it knows of.
  bool LoadFat();
  std::int32_t ReadDifatEntries(const std::int32_t* values, std::uint32_t byteCount,
                                std::vector<std::int32_t>* list);
  void AppendFatEntries(const std::int32_t* values, std::uint32_t byteCount,
                        std::vector<std::int32_t>* fat);
  void SetErrorText(std::string_view text);
  // Reserves the sectors of the chain from startSector, as far as the FAT leads.
  void ReserveChain(std::int32_t startSector);
  // Copies the chain into a new scratch file, at most maxBytes of it (a stream's size, when it is
  // known). A broken chain goes on with the sectors after it, passing over the reserved ones.
  // A copy never grows longer than the input, nor past the scratch budget.
  std::string ExtractChain(std::int32_t startSector,
                           std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
  // Copies size bytes of the mini stream, from 64-byte sector miniStart on, into a new scratch
  // file; the mini stream is the chain from rootStart. Without a mini FAT to follow, the stream is
  // taken as one run of the mini stream, and a broken chain of the mini stream goes on with the
  // next sector of the file that is not reserved. "" when nothing of it lies in the file.
  std::string ExtractMiniStream(std::int32_t rootStart, std::int32_t miniStart,
                                std::uint32_t size);

  // Directory scan and stream rebuild (doc_repair_rebuild.cpp). A block naming the same streams as
  // a block rebuilt before is not rebuilt again, and the rebuilt file is deleted once its save was
  // tried.
  bool ScanDirectory(std::int64_t offset, platform::File& file);
  // The rebuild of a scan: copies the streams that start where the block says, rebuilds, saves.
  // readBlock gives the block's bytes, read only when the rebuild is made.
  bool RebuildFromStarts(StreamStarts starts,
                         const std::function<std::vector<std::uint8_t>()>& readBlock);
  std::string RebuildDoc(std::string_view tablePath, std::string_view wordDocumentPath,
                         std::string_view dataPath, std::string_view zeroTablePath);

  // The repair routine (doc_repair_routine.cpp): the input as it is, then the header's directory,
  // then every root entry.
  bool RepairCompoundFile(std::string_view sourcePathValue, platform::ProgressBar* progress,
                          platform::StatusWindow* status, std::string_view outputFolderValue);
  bool FindRootEntries(std::vector<std::int64_t>* list);
  // Hands the offset of each "Root Entry" block to visit, in file order, while visit returns
  // true; whether any was found. The offsets are those FindRootEntries lists.
  bool ForEachRootEntry(const std::function<bool(std::int64_t)>& visit);

  // Raw text (doc_repair_raw_text.cpp), judged block by block (raw_text_extraction.h): a new
  // scratch text file of what reads as text; "" when it cannot be created.
  std::string ExtractRawText(RawTextMode mode);

  // Saves (doc_repair.cpp): through the word processor, under the input's name first and numbered
  // after it. A document whose words the input's raw text lacks is deleted and counts as a failed
  // save.
  bool SaveDocThroughWord(std::string_view docPath);
  // A document of the raw text and the carved pictures, or a ".txt" copy of the text.
  bool WriteDocTextDocument(std::string_view outputName, std::string_view textPath);

  // A new GUID-named path in the scratch folder, ending in the suffix, the folder made first;
  // "" when there is no scratch folder, or no real folder can be made at its name.
  std::string NewScratchPath(std::string_view suffix = {});

  // The scratch budget of the rebuilds: what the input's size allows the engine to write.
  std::uint64_t ScratchBytesLeft() const;
  // Takes up to count bytes of the budget and returns how many were granted; a shortfall is a cut.
  std::uint64_t TakeScratchBytes(std::uint64_t count);
  // Takes count bytes when all of them are left; otherwise takes nothing and reports a cut.
  bool ReserveScratchBytes(std::uint64_t count);
  // Sets the status text of a cut, once per engine object.
  void ReportScratchCut();

  // The input, opened read-only by the repair routine.
  platform::File sourceFile;
  // Last error of the engine; never shown.
  std::string errorText;
  std::array<std::uint8_t, 512> headerBytes{};
  // FAT sector numbers, used only while LoadFat runs.
  std::vector<std::int32_t> fatSectors;
  std::vector<std::int32_t> fatEntries;
  // Sectors no stream's copy takes when its chain is guessed; filled by LoadFat.
  ReservedSectors reservedSectors;
  std::uint64_t fileLength = 0;
  // The bytes of the input the disk really holds, holes left out; the scratch budget goes by
  // these, or by the length where it is smaller.
  std::uint64_t heldBytes = std::numeric_limits<std::uint64_t>::max();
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

 private:
  // The word processor the saves and text documents go through.
  WordProcessor& wordProcessor_;
  // "qiltemp/" in the private temporary folder, with its trailing separator, as it was when the
  // object was made; empty when there was no private temporary folder.
  const std::string scratchFolder_;
  // Bytes written into the scratch folder so far, counted against the scratch budget.
  std::uint64_t scratchWritten_ = 0;
  bool scratchCut_ = false;
  // The starts of every rebuild made so far.
  std::set<StreamStarts> rebuiltStarts_;
  // The sectors met by the chain walk under way, one flag per sector of the input; every walk
  // clears what it set, so that a walk costs what its chain holds, not what the file holds.
  std::vector<bool> chainSectors_;
};

// The scratch folder's path in the temporary folder, without making it; empty when that is.
std::string DocScratchFolderIn(std::string_view tempFolder);

// The binary engine's scratch folder, "qiltemp/" in the private temporary folder, with its
// trailing separator; created on every call, a link at its name replaced by a real folder. Empty
// when there is no private temporary folder.
std::string GetDocScratchFolder();

}  // namespace wexolt
