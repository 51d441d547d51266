#pragma once

#include <cstdint>
#include <span>

#include "platform/compound_storage/compound_file_layout.h"

namespace wexolt {

using SectorBytes = std::span<const std::uint8_t, compound_file::kSectorSize>;

// The shapes of the compound file's own tables, judged from one whole 512-byte sector alone, so
// that what reads a file's bytes as text can leave them out.

// The header: it starts with the signature and lists the first FAT sectors.
bool HasHeaderShape(SectorBytes sector);

// Whether a value can be an entry of a FAT or DIFAT sector of a file of sectorCount sectors: a
// sector of the file, or one of the marks free, end of chain, FAT sector and DIFAT sector.
bool IsFatEntryOf(std::uint32_t value, std::uint64_t sectorCount);

// A FAT or DIFAT sector: each of its 128 entries is a sector number below sectorCount or one of
// the marks free, end of chain, FAT sector and DIFAT sector, and not all of them are 0. In a file
// of a GiB or more, UTF-16 text of ASCII letters has this shape too: judge blocks that are not
// plainly text only.
bool HasFatSectorShape(SectorBytes sector, std::uint64_t sectorCount);

// A directory sector: four entries, each with an even name length up to 64, an entry type of
// empty, storage, stream or root and a colour of red or black. An empty entry has no name at all,
// and at least one entry is not empty.
bool HasDirectorySectorShape(SectorBytes sector);

// The sectors a file of fileLength bytes holds after its header, a cut last one included.
std::uint64_t SectorsAfterHeader(std::uint64_t fileLength);

}  // namespace wexolt
