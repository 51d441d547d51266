#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_signatures.h"

namespace wexolt::compound_file {

// On-disk layout of a compound file with 512-byte sectors, shared by what reads and what writes
// one. All integers are little-endian; sector numbers are signed 32-bit.

inline constexpr std::uint32_t kSectorSize = 512;
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;

// Header fields.
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kHeaderClsidOffset = 8;
inline constexpr std::size_t kMinorVersionOffset = 24;
inline constexpr std::size_t kMajorVersionOffset = 26;
inline constexpr std::size_t kByteOrderOffset = 28;
inline constexpr std::size_t kSectorShiftOffset = 30;
inline constexpr std::size_t kMiniSectorShiftOffset = 32;
inline constexpr std::size_t kDirectorySectorCountOffset = 40;
inline constexpr std::size_t kFatSectorCountOffset = 44;
inline constexpr std::size_t kFirstDirectorySectorOffset = 48;
inline constexpr std::size_t kTransactionSignatureOffset = 52;
inline constexpr std::size_t kMiniStreamCutoffOffset = 56;
inline constexpr std::size_t kFirstMiniFatSectorOffset = 60;
inline constexpr std::size_t kMiniFatSectorCountOffset = 64;
inline constexpr std::size_t kFirstDifatSectorOffset = 68;
inline constexpr std::size_t kDifatSectorCountOffset = 72;
inline constexpr std::size_t kHeaderDifatOffset = 76;
inline constexpr std::uint32_t kHeaderDifatCount = 109;
inline constexpr std::uint32_t kHeaderDifatBytes = kHeaderDifatCount * 4;  // 436

// Header values of a version 3 file.
inline constexpr const std::array<std::uint8_t, 8>& kSignature = platform::kCompoundFileSignature;
inline constexpr std::uint16_t kMinorVersion = 0x3E;
inline constexpr std::uint16_t kMajorVersion3 = 3;
inline constexpr std::uint16_t kByteOrderMark = 0xFFFE;
inline constexpr std::uint16_t kSectorShift = 9;       // 512-byte sectors
inline constexpr std::uint16_t kMiniSectorShift = 6;   // 64-byte mini sectors
inline constexpr std::uint32_t kMiniSectorSize = 64;
// Streams shorter than this live in the mini stream; longer ones in sectors of their own.
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;
// The largest stream a version 3 file may hold.
inline constexpr std::uint64_t kMaxStreamSizeV3 = 0x80000000;
// The largest number a regular sector may have; the values above it are marks.
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

// A DIFAT sector holds 127 FAT sector numbers, then the number of the next DIFAT sector.
inline constexpr std::uint32_t kNextDifatIndex = kEntriesPerSector - 1;
inline constexpr std::uint32_t kFatSectorsPerDifatSector = kNextDifatIndex;  // 127

// Special FAT values.
inline constexpr std::int32_t kFreeSector = -1;
inline constexpr std::int32_t kEndOfChain = -2;
inline constexpr std::int32_t kFatSectorMark = -3;
inline constexpr std::int32_t kDifatSectorMark = -4;

// Directory entries.
inline constexpr std::uint32_t kDirectoryEntrySize = 128;
inline constexpr std::uint32_t kEntriesPerDirectorySector = kSectorSize / kDirectoryEntrySize;
inline constexpr std::size_t kEntryNameOffset = 0;
inline constexpr std::size_t kEntryNameBytes = 64;  // 31 UTF-16 characters and a NUL
inline constexpr std::size_t kEntryNameLengthOffset = 64;
inline constexpr std::size_t kEntryTypeOffset = 66;
inline constexpr std::size_t kEntryColorOffset = 67;
inline constexpr std::size_t kEntryLeftSiblingOffset = 68;
inline constexpr std::size_t kEntryRightSiblingOffset = 72;
inline constexpr std::size_t kEntryChildOffset = 76;
inline constexpr std::size_t kEntryClsidOffset = 80;
inline constexpr std::size_t kEntryStateBitsOffset = 96;
inline constexpr std::size_t kEntryCreationTimeOffset = 100;
inline constexpr std::size_t kEntryModifiedTimeOffset = 108;
inline constexpr std::size_t kEntryStartSectorOffset = 116;
inline constexpr std::size_t kEntrySizeOffset = 120;  // low 32 bits, then high 32 bits
inline constexpr std::uint8_t kEmptyEntryType = 0;
inline constexpr std::uint8_t kStorageEntryType = 1;
inline constexpr std::uint8_t kStreamEntryType = 2;
inline constexpr std::uint8_t kRootEntryType = 5;
inline constexpr std::uint8_t kRedColor = 0;
inline constexpr std::uint8_t kBlackColor = 1;
// The sibling or child link that names no entry.
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// File offset of a sector: the header comes first, so sector n starts at (n + 1) * 512. Computed
// in 64 bits, so that no sector number wraps around.
inline std::uint64_t SectorOffset(std::int64_t sector) {
  return static_cast<std::uint64_t>(sector + 1) * kSectorSize;
}

}  // namespace wexolt::compound_file
