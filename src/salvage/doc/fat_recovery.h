#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "salvage/doc/table_sector_shape.h"

namespace wexolt {

// The 128 entries of a FAT or DIFAT sector, as signed values.
using SectorValues = std::array<std::int32_t, compound_file::kEntriesPerSector>;

// The entries of the sector at offset; zeros for what lies past the end of the file.
SectorValues ReadSectorValues(platform::File& file, std::uint64_t offset);

// A FAT found by the shape of its sectors, for a file whose header no longer names it.
struct RecoveredFat {
  // Where its sectors lie, in FAT order; empty unless the FAT they form marks exactly them.
  std::vector<std::int32_t> sectors;
  // That FAT; empty unless it also describes every sector of the file, and the chains of the
  // streams of the directory found in the file are as long as their sizes say.
  std::vector<std::int32_t> entries;
};

// Whether a sector can be a FAT sector of a file of sectorCount sectors: it has the shape of one
// (HasFatSectorShape), which a sector of zeros, a wiped one, has not; and one all free is far
// likelier filler inside a stream than a FAT sector that describes only free sectors, so it does
// not count either.
bool IsFatShaped(SectorBytes sector, std::uint64_t sectorCount);

// Whether the FAT marks exactly the given sectors, and no others, as FAT sectors.
bool MarksExactlyItsSectors(std::span<const std::int32_t> entries,
                            std::span<const std::int32_t> sectors, std::uint64_t sectorCount);

// The FAT made of the file's FAT-shaped sectors, in ascending order: a sector that the FAT formed
// so far, or the sector itself, does not mark as a FAT sector is passed over. The file is read in
// 64 KiB windows; what is kept is one number per candidate sector.
RecoveredFat RecoverFat(platform::File& file, std::uint64_t fileLength);

}  // namespace wexolt
