// The binary engine's directory scan and rebuild: the four streams of a Word document found in a
// block of directory entries are copied out along their chains and written into a copy of the
// blank document, which then goes to the word processor.

#include "salvage/doc/doc_repair.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "salvage/doc/directory_scan.h"
#include "salvage/doc/rebuilt_storage.h"

namespace wexolt {

bool CDocRepair::ScanDirectory(std::int64_t offset, platform::File& file) {
  std::vector<std::uint8_t> block(kDirectoryBlockSize, 0);
  if (offset >= 0) {
    file.ReadAt(static_cast<std::uint64_t>(offset), block.data(), block.size());
  }
  return RebuildFromStarts(FindStreamStarts(block), [&block] { return block; });
}

bool CDocRepair::RebuildFromStarts(
    StreamStarts starts, const std::function<std::vector<std::uint8_t>()>& readBlock) {
  // A start that gives no copy counts as none, so that two blocks compare by what they would copy.
  // A small stream's start counts 64-byte sectors, so only a start that lies beyond the file even
  // as one of those gives none.
  for (std::int32_t& start : starts) {
    if (start < 0 ||
        std::uint64_t{static_cast<std::uint32_t>(start)} * compound_file::kMiniSectorSize >=
            fileLength) {
      start = -1;
    }
  }
  if (std::all_of(starts.begin(), starts.end(), [](std::int32_t start) { return start < 0; })) {
    return false;
  }
  // The same starts copy the same chains into the same blank document: that rebuild was made
  // already, and its save came to nothing, or the search would have ended there.
  if (!rebuiltStarts_.insert(starts).second) {
    return false;
  }
  if (ScratchBytesLeft() < kRebuildScratchOverhead) {
    ReportScratchCut();
    return false;
  }

  // A small stream lies in the mini stream; read from the file's sector of the same number it
  // would be some other stream's bytes. A stream whose chain breaks goes on over sectors that no
  // other stream of the block starts at, up to its size.
  const BlockStreams streams = FindBlockStreams(readBlock(), starts);
  const ReservedSectors::Scope otherStarts(reservedSectors, streams.sectorStarts);
  std::array<std::string, kSlotCount> paths;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (starts[slot] < 0) {
      continue;
    }
    const std::uint32_t size = streams.sizes[slot];
    if (size > 0 && size < compound_file::kMiniStreamCutoff) {
      paths[slot] = ExtractMiniStream(streams.rootStart, starts[slot], size);
    } else {
      paths[slot] = size > 0 ? ExtractChain(starts[slot], size) : ExtractChain(starts[slot]);
    }
  }
  const std::string rebuilt = RebuildDoc(paths[kTable1Slot], paths[kWordDocumentSlot],
                                         paths[kDataSlot], paths[kTable0Slot]);
  if (rebuilt.empty()) {
    return false;
  }
  const bool saved = SaveDocThroughWord(rebuilt);
  platform::RemoveFile(rebuilt);
  return saved;
}

std::string CDocRepair::RebuildDoc(std::string_view tablePath, std::string_view wordDocumentPath,
                                   std::string_view dataPath, std::string_view zeroTablePath) {
  if (tablePath.empty() && wordDocumentPath.empty() && dataPath.empty() &&
      zeroTablePath.empty()) {
    return {};
  }
  const std::array<std::string_view, 4> copies = {tablePath, wordDocumentPath, dataPath,
                                                   zeroTablePath};
  // The storage writes each stream twice more (its working copy and its new file), and in each a
  // 4-byte FAT entry for every sector the stream takes.
  std::uint64_t streamBytes = 0;
  for (const std::string_view copy : copies) {
    if (!copy.empty()) {
      streamBytes += platform::FileSizeAt(copy);
    }
  }
  const std::uint64_t copiedBytes = 2 * streamBytes;
  const std::uint64_t fatBytes = copiedBytes / compound_file::kEntriesPerSector;
  const std::uint64_t cost = kRebuildScratchOverhead + copiedBytes + fatBytes;
  if (!ReserveScratchBytes(cost)) {
    // Refused by the budget: the copies would only wait for the end of the engine.
    for (const std::string_view copy : copies) {
      if (!copy.empty()) {
        platform::RemoveFile(copy);
      }
    }
    return {};
  }
  const std::string rebuiltPath = NewScratchPath(".doc");
  if (rebuiltPath.empty()) {
    return {};
  }
  platform::CopyFile(templatePath, rebuiltPath, false);

  platform::StorageStatus status = platform::StorageStatus::kOk;
  std::unique_ptr<platform::CompoundStorage> storage =
      platform::CompoundStorage::Open(rebuiltPath, &status);
  if (storage == nullptr) {
    return {};
  }
  const std::array<std::pair<std::string_view, std::string_view>, 4> streams = {{
      {kStreamNames[kTable1Slot], tablePath},
      {kStreamNames[kWordDocumentSlot], wordDocumentPath},
      {kStreamNames[kDataSlot], dataPath},
      {kStreamNames[kTable0Slot], zeroTablePath},
  }};
  for (const auto& [name, path] : streams) {
    if (!path.empty()) {
      WriteStorageStream(*storage, name, path);
      platform::RemoveFile(path);
    }
  }
  storage->Commit();
  storage.reset();
  return rebuiltPath;
}

}  // namespace wexolt
