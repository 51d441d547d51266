#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wexolt {

// A zip local file header as read from a damaged package: the 30 fixed bytes, little-endian.
struct LocalFileHeader {
  std::uint32_t signature = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t modifiedTime = 0;
  std::uint16_t modifiedDate = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
};

// The bytes read at a local header: the fixed part and a name of the longest accepted length,
// with room to spare.
inline constexpr std::size_t kHeaderWindowSize = 512;
// The longest entry name accepted, in bytes.
inline constexpr std::uint16_t kLongestEntryName = 260;

// Fills the header from the bytes read at its offset. False when they hold fewer than the 30 fixed
// bytes, or when the name is longer than 260 bytes; the header is filled either way.
bool ParseLocalFileHeader(LocalFileHeader* header, std::span<const std::uint8_t> headerBytes);

// The entry's name: the name bytes behind the fixed part, as far as the bytes read reach and up
// to a NUL, read as Windows-1252. Moves the offset on from the header to the entry's data.
// Always true.
bool ReadEntryName(std::string* name, std::int64_t* offset,
                   std::span<const std::uint8_t> headerBytes, const LocalFileHeader& header);

// Whether a local header, data descriptor or central header signature starts in the chunk,
// testing from the first position while the position is below length - 4: a signature in the
// chunk's last four bytes is not seen. On a hit the length becomes its position.
bool FindNextSignature(const std::uint8_t* chunk, std::uint32_t* length,
                       std::uint32_t firstPosition);

}  // namespace wexolt
