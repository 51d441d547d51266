#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wexolt::test_support {

// A compound file with 512-byte sectors, made byte by byte: a header, then sector n at offset
// (n + 1) * 512. The header starts out plausible (signature, version 3, 512-byte sectors) with an
// empty DIFAT array (all free) and no DIFAT chain, directory or mini FAT (all end of chain). Every
// byte after the header starts out as a pattern that tells each sector and each position apart, so
// that a copied sector shows where it came from. The file may end inside a sector.
class CompoundFileBuilder {
 public:
  // A file of exactly length bytes (the header is cut too when length is below 512).
  explicit CompoundFileBuilder(std::size_t length);

  // A little-endian int32 at a byte offset of the header.
  void SetHeaderInt32(std::size_t offset, std::int32_t value);
  // Entry index (0 to 108) of the header's DIFAT array.
  void SetHeaderDifat(std::uint32_t index, std::int32_t fatSector);
  void SetFirstDifatSector(std::int32_t sector);

  // The sector seen as 128 int32 values: a FAT sector or a DIFAT sector.
  void SetSectorInt32(std::int32_t sector, std::uint32_t index, std::int32_t value);
  void FillSectorInt32(std::int32_t sector, std::int32_t value);

  // A 128-byte directory entry at any file offset: the ASCII name in UTF-16 with its length field
  // (by default what the name takes, its NUL included), the type and the starting sector; every
  // other field zero.
  void SetDirectoryEntry(std::size_t offset, std::string_view name, std::uint8_t type,
                         std::int32_t startSector, std::optional<std::uint16_t> nameLength = {});
  // The stream size (its low 32 bits) of the directory entry at the file offset.
  void SetDirectoryEntrySize(std::size_t offset, std::uint32_t size);
  // Bytes of the header all zero, as a wiped header leaves them.
  void ZeroHeader();

  // Cuts the file at length bytes, as a truncated copy would be.
  void CutAt(std::size_t length);

  // The file offset where the sector starts.
  static std::size_t OffsetOf(std::int32_t sector);
  // The sector's bytes as a reader should copy them: cut by the end of the file and completed to
  // 512 bytes with zeros.
  std::string PaddedSector(std::int32_t sector) const;

  const std::string& Bytes() const { return bytes_; }
  std::size_t Length() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace wexolt::test_support
