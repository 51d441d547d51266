/*
 * Builds compound file images byte by byte for reader tests. The constructor fills everything
 * after the header with a pattern keyed on sector and position, then writes a header with the
 * signature, version fields and sector shifts, and sets every chain start to end-of-chain. The
 * setters then overwrite single header fields, directory entries or int32 slots of a sector, each
 * checking with gtest assertions that the write fits inside the file; on a failed ASSERT the
 * setter returns without writing. CutAt shortens the file, and PaddedSector gives what a reader
 * should see for a sector, with zeros beyond the end.
 */
#include "support/compound_file_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/little_endian.h"
#include "platform/compound_storage/compound_file_layout.h"

namespace wexolt::test_support {

namespace {

namespace layout = compound_file;

// Header fields no reader of ours looks at, filled so that the file also looks like a compound
// file to other tools.
constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// These are byte offsets within the 512-byte header for fields that the shared layout does not
// name.
constexpr std::size_t kMinorVersionOffset = 24;
constexpr std::size_t kMajorVersionOffset = 26;
constexpr std::size_t kByteOrderOffset = 28;
constexpr std::size_t kSectorShiftOffset = 30;
constexpr std::size_t kMiniSectorShiftOffset = 32;
constexpr std::size_t kMiniStreamCutoffOffset = 56;
constexpr std::size_t kFirstMiniFatSectorOffset = 60;

}  // namespace

CompoundFileBuilder::CompoundFileBuilder(std::size_t length) : bytes_(length, '\0') {
  for (std::size_t offset = layout::kHeaderSize; offset < length; ++offset) {
    // Sector n starts at (n + 1) * 512, so the loop begins after the header and the sector number
    // is reduced by one.
    const std::size_t sector = offset / layout::kSectorSize - 1;
    const std::size_t position = offset % layout::kSectorSize;
    // Pattern example: offset 517 is sector 0, position 5, giving 0 * 37 + 5 * 3 + 1 = 16; offset
    // 1024 is sector 1, position 0, giving 38.
    bytes_[offset] = static_cast<char>((sector * 37 + position * 3 + 1) & 0xFF);
  }
  // The header is built in a full-size array and copied in cut to length, so a file shorter than
  // the header keeps only its first bytes.
  std::array<std::uint8_t, layout::kHeaderSize> header{};
  std::copy(kSignature.begin(), kSignature.end(), header.begin());
  platform::StoreLe16(header.data() + kMinorVersionOffset, 0x3E);
  platform::StoreLe16(header.data() + kMajorVersionOffset, 3);
  // 0xFFFE stored little-endian marks the byte order; shifts 9 and 6 give 512-byte sectors and
  // 64-byte mini sectors, and 4096 is the mini stream cutoff.
  platform::StoreLe16(header.data() + kByteOrderOffset, 0xFFFE);
  platform::StoreLe16(header.data() + kSectorShiftOffset, 9);
  platform::StoreLe16(header.data() + kMiniSectorShiftOffset, 6);
  platform::StoreLe32(header.data() + kMiniStreamCutoffOffset, 4096);
  const auto endOfChain = static_cast<std::uint32_t>(layout::kEndOfChain);
  platform::StoreLe32(header.data() + layout::kFirstDirectorySectorOffset, endOfChain);
  platform::StoreLe32(header.data() + kFirstMiniFatSectorOffset, endOfChain);
  platform::StoreLe32(header.data() + layout::kFirstDifatSectorOffset, endOfChain);
  // All header DIFAT slots start free, so no FAT sector is listed until a test sets one.
  for (std::uint32_t i = 0; i < layout::kHeaderDifatCount; ++i) {
    platform::StoreLe32(header.data() + layout::kHeaderDifatOffset + 4 * i,
                        static_cast<std::uint32_t>(layout::kFreeSector));
  }
  std::copy_n(header.begin(), std::min(length, header.size()), bytes_.begin());
}

void CompoundFileBuilder::SetHeaderInt32(std::size_t offset, std::int32_t value) {
  // Only the header may be written here, and only the part of it that the file still has.
  ASSERT_LE(offset + 4, std::min<std::size_t>(bytes_.size(), layout::kHeaderSize));
  std::array<std::uint8_t, 4> stored{};
  platform::StoreLe32(stored.data(), static_cast<std::uint32_t>(value));
  std::copy(stored.begin(), stored.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void CompoundFileBuilder::SetHeaderDifat(std::uint32_t index, std::int32_t fatSector) {
  ASSERT_LT(index, layout::kHeaderDifatCount);
  SetHeaderInt32(layout::kHeaderDifatOffset + 4 * std::size_t{index}, fatSector);
}

void CompoundFileBuilder::SetFirstDifatSector(std::int32_t sector) {
  SetHeaderInt32(layout::kFirstDifatSectorOffset, sector);
}

void CompoundFileBuilder::SetDirectoryEntry(std::size_t offset, std::string_view name,
                                            std::uint8_t type, std::int32_t startSector,
                                            std::optional<std::uint16_t> nameLength) {
  ASSERT_LE(offset + layout::kDirectoryEntrySize, bytes_.size());
  // 31 characters plus the NUL take 2 * 32 = 64 bytes of UTF-16.
  ASSERT_LE(name.size(), 31u);
  std::array<std::uint8_t, layout::kDirectoryEntrySize> entry{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Each ASCII byte becomes one little-endian UTF-16 unit; the unsigned char cast keeps bytes
    // above 127 from sign-extending.
    platform::StoreLe16(entry.data() + 2 * i, static_cast<unsigned char>(name[i]));
  }
  platform::StoreLe16(entry.data() + layout::kEntryNameLengthOffset,
                      nameLength.value_or(static_cast<std::uint16_t>(2 * (name.size() + 1))));
  entry[layout::kEntryTypeOffset] = type;
  platform::StoreLe32(entry.data() + layout::kEntryStartSectorOffset,
                      static_cast<std::uint32_t>(startSector));
  // The entry is copied whole, so every field not set above becomes zero, including a size written
  // earlier by SetDirectoryEntrySize; that size must be set after this call.
  std::copy(entry.begin(), entry.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void CompoundFileBuilder::SetDirectoryEntrySize(std::size_t offset, std::uint32_t size) {
  ASSERT_LE(offset + layout::kDirectoryEntrySize, bytes_.size());
  std::array<std::uint8_t, 4> field{};
  platform::StoreLe32(field.data(), size);
  std::copy(field.begin(), field.end(),
            bytes_.begin() + static_cast<std::ptrdiff_t>(offset + layout::kEntrySizeOffset));
}

void CompoundFileBuilder::ZeroHeader() {
  std::fill_n(bytes_.begin(), std::min<std::size_t>(bytes_.size(), layout::kHeaderSize), '\0');
}

void CompoundFileBuilder::SetSectorInt32(std::int32_t sector, std::uint32_t index,
                                         std::int32_t value) {
  ASSERT_LT(index, layout::kEntriesPerSector);
  // Index 3 of sector 2 lies at 3 * 512 + 4 * 3 = 1548.
  const std::size_t offset = OffsetOf(sector) + 4 * std::size_t{index};
  // Unlike the header setters, this may target any sector, so the message names the sector that
  // lies past the end.
  ASSERT_LE(offset + 4, bytes_.size()) << "sector " << sector << " lies beyond the file";
  std::array<std::uint8_t, 4> stored{};
  platform::StoreLe32(stored.data(), static_cast<std::uint32_t>(value));
  std::copy(stored.begin(), stored.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void CompoundFileBuilder::FillSectorInt32(std::int32_t sector, std::int32_t value) {
  // Each slot is checked on its own, so a sector beyond the file reports a failure for every slot.
  for (std::uint32_t i = 0; i < layout::kEntriesPerSector; ++i) {
    SetSectorInt32(sector, i, value);
  }
}

void CompoundFileBuilder::CutAt(std::size_t length) {
  ASSERT_LE(length, bytes_.size());
  // This only shortens the file; asking for a longer length fails the assertion.
  bytes_.resize(length);
}

std::size_t CompoundFileBuilder::OffsetOf(std::int32_t sector) {
  return static_cast<std::size_t>(layout::SectorOffset(sector));
}

std::string CompoundFileBuilder::PaddedSector(std::int32_t sector) const {
  const std::size_t offset = OffsetOf(sector);
  // A sector starting at or past the end gives an empty copy, and one cut by the end gives its
  // remaining bytes; either is then zero-filled to a full sector.
  std::string copied = offset < bytes_.size() ? bytes_.substr(offset, layout::kSectorSize) : "";
  copied.resize(layout::kSectorSize, '\0');
  return copied;
}

}  // namespace wexolt::test_support
