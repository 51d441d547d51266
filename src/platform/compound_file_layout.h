#pragma once

#include <cstddef>
#include <cstdint>

namespace wexolt::compound_file {

// On-disk layout of a compound file with 512-byte sectors, shared by what reads and what writes
// one. All integers are little-endian; sector numbers are signed 32-bit.

inline constexpr std::uint32_t kSectorSize = 512;
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;

// Header fields.
inline constexpr std::size_t kFirstDirectorySectorOffset = 48;
inline constexpr std::size_t kFirstDifatSectorOffset = 68;
inline constexpr std::size_t kHeaderDifatOffset = 76;
inline constexpr std::uint32_t kHeaderDifatCount = 109;
inline constexpr std::uint32_t kHeaderDifatBytes = kHeaderDifatCount * 4;  // 436

// A DIFAT sector holds 127 FAT sector numbers, then the number of the next DIFAT sector.
inline constexpr std::uint32_t kNextDifatIndex = kEntriesPerSector - 1;

// Special FAT values.
inline constexpr std::int32_t kFreeSector = -1;
inline constexpr std::int32_t kEndOfChain = -2;
inline constexpr std::int32_t kFatSectorMark = -3;
inline constexpr std::int32_t kDifatSectorMark = -4;

// Directory entries.
inline constexpr std::uint32_t kDirectoryEntrySize = 128;
inline constexpr std::size_t kEntryNameLengthOffset = 64;
inline constexpr std::size_t kEntryTypeOffset = 66;
inline constexpr std::size_t kEntryStartSectorOffset = 116;
inline constexpr std::uint8_t kStreamEntryType = 2;

// File offset of a sector: the header comes first, so sector n starts at (n + 1) * 512. Computed
// in 64 bits, so that no sector number wraps around.
inline std::uint64_t SectorOffset(std::int64_t sector) {
  return static_cast<std::uint64_t>(sector + 1) * kSectorSize;
}

}  // namespace wexolt::compound_file
