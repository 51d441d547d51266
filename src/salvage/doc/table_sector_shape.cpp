/*
 * Tests whether one sector looks like a compound file's header, a FAT or DIFAT sector, or a
 * directory sector, and counts the sectors after the header. Each test reads the fixed offsets and
 * marks of compound_file and rejects at the first field out of range. SectorsAfterHeader gives the
 * sectorCount that HasFatSectorShape checks its entries against.
 */
#include "salvage/doc/table_sector_shape.h"

#include <algorithm>
#include <cstddef>

#include "platform/little_endian.h"

namespace wexolt {

namespace cf = compound_file;

bool HasHeaderShape(SectorBytes sector) {
  // Compares only the signature bytes at the sector's start; no other header field is checked.
  return std::equal(cf::kSignature.begin(), cf::kSignature.end(), sector.begin());
}

bool IsFatEntryOf(std::uint32_t value, std::uint64_t sectorCount) {
  // The four marks are the highest unsigned values: DIFAT sector up to free.
  constexpr auto kLowestMark = static_cast<std::uint32_t>(cf::kDifatSectorMark);
  static_assert(static_cast<std::uint32_t>(cf::kFreeSector) == 0xFFFFFFFF &&
                static_cast<std::uint32_t>(cf::kEndOfChain) > kLowestMark &&
                static_cast<std::uint32_t>(cf::kFatSectorMark) > kLowestMark);
  // With 1000 sectors, 999 and the four marks pass, while 1000 up to just below the DIFAT mark
  // fail.
  return value < sectorCount || value >= kLowestMark;
}

bool HasFatSectorShape(SectorBytes sector, std::uint64_t sectorCount) {
  bool anyNonZero = false;
  for (std::size_t at = 0; at < cf::kSectorSize; at += 4) {
    const std::uint32_t entry = platform::LoadLe32(sector.data() + at);
    if (!IsFatEntryOf(entry, sectorCount)) {
      return false;
    }
    anyNonZero |= entry != 0;
  }
  // An all-zero sector passes every entry check, since 0 is a valid sector, so at least one
  // nonzero entry is required.
  return anyNonZero;
}

bool HasDirectorySectorShape(SectorBytes sector) {
  bool anyUsed = false;
  for (std::size_t entry = 0; entry < cf::kSectorSize; entry += cf::kDirectoryEntrySize) {
    const std::uint8_t* bytes = sector.data() + entry;
    const std::uint16_t nameLength = platform::LoadLe16(bytes + cf::kEntryNameLengthOffset);
    const std::uint8_t type = bytes[cf::kEntryTypeOffset];
    const std::uint8_t colour = bytes[cf::kEntryColorOffset];
    // The name length counts UTF-16 bytes, so it must be even and fit the name field.
    if (nameLength > cf::kEntryNameBytes || nameLength % 2 != 0 ||
        (colour != cf::kRedColor && colour != cf::kBlackColor)) {
      return false;
    }
    if (type == cf::kEmptyEntryType) {
      // Text that only happens to fit the fields elsewhere still has bytes where the name goes.
      const std::uint8_t* name = bytes + cf::kEntryNameOffset;
      if (nameLength != 0 ||
          std::any_of(name, name + cf::kEntryNameBytes, [](std::uint8_t b) { return b != 0; })) {
        return false;
      }
    } else if (type == cf::kStorageEntryType || type == cf::kStreamEntryType ||
               type == cf::kRootEntryType) {
      anyUsed = true;
    } else {
      return false;
    }
  }
  // Four empty entries are only zeros and say nothing, so at least one used entry is needed.
  return anyUsed;
}

std::uint64_t SectorsAfterHeader(std::uint64_t fileLength) {
  // A 1536-byte file rounds to 3 sectors, giving 2 after the header; 1537 bytes rounds to 4,
  // giving 3 with the cut last one; 0 bytes gives 0.
  const std::uint64_t whole = (fileLength + cf::kSectorSize - 1) / cf::kSectorSize;
  return whole > 0 ? whole - 1 : 0;
}

}  // namespace wexolt
