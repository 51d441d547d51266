// Finding the FAT without the header: FAT sectors are recognised by their entries, put in order,
// and believed only when the FAT they make marks them and carries the directory's streams.

#include "salvage/doc/fat_recovery.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/little_endian.h"
#include "platform/stream_window.h"
#include "salvage/doc/root_entry.h"

namespace wexolt {

namespace {

namespace cf = compound_file;

// What one pass over the file finds: the FAT-shaped sectors and those that open a directory.
struct ShapedSectors {
  std::vector<std::int32_t> fatShaped;
  std::vector<std::int32_t> rootEntries;
};

ShapedSectors FindShapedSectors(platform::File& file, std::uint64_t fileLength,
                                std::uint64_t sectorCount) {
  ShapedSectors found;
  std::vector<std::uint8_t> window(platform::kStreamWindow);
  for (std::uint64_t offset = cf::kHeaderSize; offset < fileLength;
       offset += platform::kStreamWindow) {
    std::fill(window.begin(), window.end(), 0);
    file.ReadAt(offset, window.data(), window.size());
    for (std::size_t at = 0; at < window.size() && offset + at < fileLength;
         at += cf::kSectorSize) {
      const auto sector = static_cast<std::int32_t>((offset + at) / cf::kSectorSize - 1);
      const std::uint8_t* bytes = window.data() + at;
      if (IsFatShaped(SectorBytes(bytes, cf::kSectorSize), sectorCount)) {
        found.fatShaped.push_back(sector);
      } else if (IsRootEntryAt(bytes)) {
        found.rootEntries.push_back(sector);
      }
    }
  }
  return found;
}

// Puts the candidates in FAT order. The k-th FAT sector describes sectors 128k to 128k + 127, so
// whether a candidate is marked as a FAT sector is known once the FAT formed so far, or the
// candidate itself, describes it; one that lies further on is taken on trust, and the final check
// judges it.
RecoveredFat FormFat(platform::File& file, std::span<const std::int32_t> candidates) {
  RecoveredFat fat;
  for (const std::int32_t candidate : candidates) {
    const auto place = static_cast<std::size_t>(candidate);
    const std::size_t described = fat.entries.size();
    if (place < described && fat.entries[place] != cf::kFatSectorMark) {
      continue;
    }
    const SectorValues values = ReadSectorValues(file, cf::SectorOffset(candidate));
    if (place >= described && place < described + values.size() &&
        values[place - described] != cf::kFatSectorMark) {
      continue;
    }
    fat.sectors.push_back(candidate);
    fat.entries.insert(fat.entries.end(), values.begin(), values.end());
  }
  return fat;
}

// Whether the chain from start ends on its end mark after exactly the sectors size needs. Each
// step counts against steps left, so that all walks together cost what the file holds.
bool ChainFitsSize(std::span<const std::int32_t> entries, std::int32_t start, std::uint32_t size,
                   std::uint64_t* stepsLeft) {
  const std::uint64_t needed = (std::uint64_t{size} + cf::kSectorSize - 1) / cf::kSectorSize;
  std::uint64_t walked = 0;
  for (std::int32_t sector = start; sector != cf::kEndOfChain; ++walked) {
    if (sector < 0 || static_cast<std::size_t>(sector) >= entries.size() || walked >= needed ||
        *stepsLeft == 0) {
      return false;
    }
    --*stepsLeft;
    sector = entries[static_cast<std::size_t>(sector)];
  }
  return walked == needed;
}

// Whether every stream of the directory that opens at rootSector, and its mini stream, has a chain
// as long as its size. The directory's own chain is walked as far as the FAT leads.
bool DirectoryChainsFit(platform::File& file, std::span<const std::int32_t> entries,
                        std::int32_t rootSector, std::uint64_t sectorCount) {
  std::uint64_t stepsLeft = sectorCount;
  std::vector<bool> directoryMet(entries.size());
  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  for (std::int32_t sector = rootSector;
       sector >= 0 && static_cast<std::size_t>(sector) < entries.size() &&
       !directoryMet[static_cast<std::size_t>(sector)];
       sector = entries[static_cast<std::size_t>(sector)]) {
    directoryMet[static_cast<std::size_t>(sector)] = true;
    file.ReadAt(cf::SectorOffset(sector), bytes.data(), bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += cf::kDirectoryEntrySize) {
      const std::uint8_t* entry = bytes.data() + at;
      const std::uint8_t type = entry[cf::kEntryTypeOffset];
      const std::uint32_t size = platform::LoadLe32(entry + cf::kEntrySizeOffset);
      const bool inSectors = (type == cf::kStreamEntryType && size >= cf::kMiniStreamCutoff) ||
                             (type == cf::kRootEntryType && size > 0);
      if (inSectors &&
          !ChainFitsSize(entries,
                         platform::LoadLe32Signed(entry + cf::kEntryStartSectorOffset), size,
                         &stepsLeft)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

SectorValues ReadSectorValues(platform::File& file, std::uint64_t offset) {
  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  file.ReadAt(offset, bytes.data(), bytes.size());
  SectorValues values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = platform::LoadLe32Signed(bytes.data() + 4 * i);
  }
  return values;
}

bool IsFatShaped(SectorBytes sector, std::uint64_t sectorCount) {
  return HasFatSectorShape(sector, sectorCount) &&
         std::any_of(sector.begin(), sector.end(), [](std::uint8_t byte) { return byte != 0xFF; });
}

bool MarksExactlyItsSectors(std::span<const std::int32_t> entries,
                            std::span<const std::int32_t> sectors, std::uint64_t sectorCount) {
  std::vector<bool> listed(static_cast<std::size_t>(sectorCount));
  for (const std::int32_t sector : sectors) {
    const auto place = static_cast<std::size_t>(sector);
    if (sector < 0 || place >= listed.size() || place >= entries.size() || listed[place] ||
        entries[place] != cf::kFatSectorMark) {
      return false;
    }
    listed[place] = true;
  }
  const auto marks = std::count(entries.begin(), entries.end(), cf::kFatSectorMark);
  return static_cast<std::size_t>(marks) == sectors.size();
}

RecoveredFat RecoverFat(platform::File& file, std::uint64_t fileLength) {
  const std::uint64_t sectorCount = SectorsAfterHeader(fileLength);
  const ShapedSectors shaped = FindShapedSectors(file, fileLength, sectorCount);
  RecoveredFat fat = FormFat(file, shaped.fatShaped);
  if (!MarksExactlyItsSectors(fat.entries, fat.sectors, sectorCount)) {
    return {};
  }
  // The directory in use is the first one whose sector the FAT does not give as free; a stale
  // copy lies in free sectors.
  const auto inUse = std::find_if(
      shaped.rootEntries.begin(), shaped.rootEntries.end(), [&fat](std::int32_t sector) {
        return static_cast<std::size_t>(sector) < fat.entries.size() &&
               fat.entries[static_cast<std::size_t>(sector)] != cf::kFreeSector;
      });
  if (fat.entries.size() < sectorCount ||
      (inUse != shaped.rootEntries.end() &&
       !DirectoryChainsFit(file, fat.entries, *inUse, sectorCount))) {
    fat.entries.clear();
  }
  return fat;
}

}  // namespace wexolt
