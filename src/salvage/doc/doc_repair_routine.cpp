// The binary engine's repair routine: the word processor on the input as it is, then a rebuild
// from the directory the header names, then a rebuild from every "Root Entry" found in the file.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/stream_window.h"
#include "salvage/doc/directory_scan.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/rebuilt_storage.h"
#include "salvage/doc/root_entry.h"

namespace wexolt {

using compound_file::kSectorSize;

bool CDocRepair::RepairCompoundFile(std::string_view sourcePathValue,
                                    platform::ProgressBar* progress,
                                    platform::StatusWindow* status,
                                    std::string_view outputFolderValue) {
  outputFolder = outputFolderValue;
  // Without a private temporary folder no scratch file can be made, and the attempts that need
  // one are passed over.
  templatePath = NewScratchPath();
  progressWnd = progress;
  statusWnd = status;
  sourcePath = sourcePathValue;

  // The length is taken once, here: a file that grows while it is read is read as it was.
  if (!sourceFile.Open(sourcePath, platform::OpenMode::kReadAsOpened)) {
    SetErrorText("Unable to open source file");
    return false;
  }
  fileLength = sourceFile.Length();
  heldBytes = sourceFile.HeldBytes();

  const std::string copyPath = NewScratchPath(".doc");
  const std::optional<std::uint64_t> copied =
      copyPath.empty() ? std::nullopt : platform::CopyOpenFile(sourceFile, copyPath, true);
  sourceFile.Seek(0);

  if (copied) {
    heldBytes = std::min(heldBytes, *copied);
    TakeScratchBytes(*copied);
    const bool saved = SaveDocThroughWord(copyPath);
    platform::RemoveFile(copyPath);
    if (saved) {
      return true;
    }
  }

  if (!templatePath.empty()) {
    WriteBlankTemplate(templatePath);
  }

  std::array<std::uint8_t, 4> directorySector{};
  if (sourceFile.Seek(compound_file::kFirstDirectorySectorOffset) &&
      sourceFile.Read(directorySector.data(), directorySector.size()) == directorySector.size()) {
    firstDirSector = platform::LoadLe32Signed(directorySector.data());
  }

  if (!LoadFat()) {
    return false;
  }

  if (firstDirSector != 0) {
    // The scan reads no more of the copy than one directory block.
    const std::string directoryCopy = ExtractChain(firstDirSector, kDirectoryBlockSize);
    platform::File directory;
    if (!directoryCopy.empty() &&
        directory.Open(directoryCopy, platform::OpenMode::kReadWrite)) {
      const bool saved = ScanDirectory(0, directory);
      directory.Close();
      platform::RemoveFile(directoryCopy);
      if (saved) {
        return true;
      }
    }
  }

  // Each block found is scanned at once, in file order, through one window over the file.
  DirectoryBlockWindow blocks(sourceFile);
  const bool found = ForEachRootEntry([&](std::int64_t offset) {
    // Once the budget cannot pay for another rebuild, the blocks left are not scanned.
    if (ScratchBytesLeft() < kRebuildScratchOverhead) {
      ReportScratchCut();
      return false;
    }
    const auto blockOffset = static_cast<std::uint64_t>(offset);
    // The block's own sector is no stream's.
    const std::array<std::int32_t, 1> blockSector = {
        static_cast<std::int32_t>(blockOffset / kSectorSize) - 1};
    const ReservedSectors::Scope directory(reservedSectors, blockSector);
    return !RebuildFromStarts(blocks.StartsAt(blockOffset), [&] {
      std::vector<std::uint8_t> block(kDirectoryBlockSize, 0);
      sourceFile.ReadAt(blockOffset, block.data(), block.size());
      return block;
    });
  });
  if (!found) {
    SetErrorText("No root entry found");
    return false;
  }
  return true;
}

bool CDocRepair::FindRootEntries(std::vector<std::int64_t>* list) {
  return ForEachRootEntry([list](std::int64_t offset) {
    list->push_back(offset);
    return true;
  });
}

bool CDocRepair::ForEachRootEntry(const std::function<bool(std::int64_t)>& visit) {
  sourceFile.Seek(0);
  const std::uint64_t wholePieces = fileLength / platform::kStreamWindow;
  const std::size_t rest = fileLength % platform::kStreamWindow;
  std::vector<std::uint8_t> piece(platform::kStreamWindow);
  bool found = false;
  bool going = true;

  // Tests every 512-byte boundary of the piece that has a whole block after it.
  const auto scanPiece = [&](std::uint64_t pieceOffset, std::size_t count) {
    sourceFile.ReadAt(pieceOffset, piece.data(), count);
    for (std::size_t block = 0; going && block + kSectorSize <= count; block += kSectorSize) {
      if (IsRootEntryAt(piece.data() + block)) {
        found = true;
        going = visit(static_cast<std::int64_t>(pieceOffset + block));
      }
    }
  };
  for (std::uint64_t i = 0; going && i < wholePieces; ++i) {
    scanPiece(i * platform::kStreamWindow, platform::kStreamWindow);
  }
  if (going && rest > 0) {
    scanPiece(fileLength - rest, rest);
  }
  return found;
}

}  // namespace wexolt
