#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_signatures.h"

// The records of a zip package, as the package salvage finds them in damaged packages. All
// fields are little-endian.
namespace wexolt::zip_layout {

using Signature = std::array<std::uint8_t, 4>;

// A record's signature: the zip signature "PK", then two bytes naming the record.
constexpr Signature RecordSignature(std::uint8_t first, std::uint8_t second) {
  return {platform::kZipSignature[0], platform::kZipSignature[1], first, second};
}

inline constexpr Signature kLocalHeaderSignature = RecordSignature(0x03, 0x04);
inline constexpr Signature kDataDescriptorSignature = RecordSignature(0x07, 0x08);
inline constexpr Signature kCentralHeaderSignature = RecordSignature(0x01, 0x02);
inline constexpr Signature kEndRecordSignature = RecordSignature(0x05, 0x06);

inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kMethodStored = 0;

// Local file header: 30 fixed bytes, then the name and the extra field.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLocalVersionNeeded = 4;
inline constexpr std::size_t kLocalFlags = 6;
inline constexpr std::size_t kLocalMethod = 8;
inline constexpr std::size_t kLocalTime = 10;
inline constexpr std::size_t kLocalDate = 12;
inline constexpr std::size_t kLocalCrc = 14;
inline constexpr std::size_t kLocalCompressedSize = 18;
inline constexpr std::size_t kLocalUncompressedSize = 22;
inline constexpr std::size_t kLocalNameLength = 26;
inline constexpr std::size_t kLocalExtraLength = 28;

// Data descriptor with its signature.
inline constexpr std::size_t kDescriptorSize = 16;
inline constexpr std::size_t kDescriptorCrc = 4;
inline constexpr std::size_t kDescriptorCompressedSize = 8;
inline constexpr std::size_t kDescriptorUncompressedSize = 12;

// Central directory header: 46 fixed bytes, then the name.
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kCentralVersionMadeBy = 4;
inline constexpr std::size_t kCentralVersionNeeded = 6;
inline constexpr std::size_t kCentralFlags = 8;
inline constexpr std::size_t kCentralMethod = 10;
inline constexpr std::size_t kCentralTime = 12;
inline constexpr std::size_t kCentralDate = 14;
inline constexpr std::size_t kCentralCrc = 16;
inline constexpr std::size_t kCentralCompressedSize = 20;
inline constexpr std::size_t kCentralUncompressedSize = 24;
inline constexpr std::size_t kCentralNameLength = 28;
inline constexpr std::size_t kCentralLocalHeaderOffset = 42;

// End of central directory record, without a comment.
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kEndEntriesOnDisk = 8;
inline constexpr std::size_t kEndEntriesTotal = 10;
inline constexpr std::size_t kEndDirectorySize = 12;
inline constexpr std::size_t kEndDirectoryOffset = 16;

// Whether the record's signature stands at the bytes; the caller makes sure four bytes are there.
inline bool HasSignature(const std::uint8_t* bytes, const Signature& signature) {
  return platform::StandsAt(bytes, signature);
}

}  // namespace wexolt::zip_layout
