/*
 * Reads a zip local file header's fixed fields and its entry name from the bytes read at the
 * header's offset in a damaged package, and finds where the next zip record starts inside a chunk.
 * ParseLocalFileHeader fills the header first. ReadEntryName then uses that header's name and
 * extra lengths to decode the name and move the offset on to the entry's data. FindNextSignature
 * cuts a chunk short at the first signature it meets.
 */
#include "salvage/docx/local_file_header.h"

#include <algorithm>

#include "platform/little_endian.h"
#include "platform/text_encoding.h"
#include "salvage/docx/zip_record_layout.h"

namespace wexolt {

namespace layout = zip_layout;

bool ParseLocalFileHeader(LocalFileHeader* header, std::span<const std::uint8_t> headerBytes) {
  if (headerBytes.size() < layout::kLocalHeaderSize) {
    return false;
  }
  const std::uint8_t* bytes = headerBytes.data();
  header->signature = platform::LoadLe32(bytes);
  header->versionNeeded = platform::LoadLe16(bytes + layout::kLocalVersionNeeded);
  header->flags = platform::LoadLe16(bytes + layout::kLocalFlags);
  header->method = platform::LoadLe16(bytes + layout::kLocalMethod);
  header->modifiedTime = platform::LoadLe16(bytes + layout::kLocalTime);
  header->modifiedDate = platform::LoadLe16(bytes + layout::kLocalDate);
  header->crc = platform::LoadLe32(bytes + layout::kLocalCrc);
  header->compressedSize = platform::LoadLe32(bytes + layout::kLocalCompressedSize);
  header->uncompressedSize = platform::LoadLe32(bytes + layout::kLocalUncompressedSize);
  header->nameLength = platform::LoadLe16(bytes + layout::kLocalNameLength);
  header->extraLength = platform::LoadLe16(bytes + layout::kLocalExtraLength);
  return header->nameLength <= kLongestEntryName;
}

bool ReadEntryName(std::string* name, std::int64_t* offset,
                   std::span<const std::uint8_t> headerBytes, const LocalFileHeader& header) {
  std::span<const std::uint8_t> nameBytes;
  // Only the bytes behind the fixed part can hold the name, and it is capped at both what was read
  // and nameLength: with nameLength 20 and 100 bytes read there, the name gets 20 bytes.
  if (headerBytes.size() > layout::kLocalHeaderSize) {
    nameBytes = headerBytes.subspan(layout::kLocalHeaderSize);
    nameBytes = nameBytes.first(std::min<std::size_t>(nameBytes.size(), header.nameLength));
  }
  // A NUL ends the name early, so the bytes "a.xml", NUL, "junk" give "a.xml".
  const auto end = std::find(nameBytes.begin(), nameBytes.end(), std::uint8_t{0});
  const std::string_view raw(reinterpret_cast<const char*>(nameBytes.data()),
                             static_cast<std::size_t>(end - nameBytes.begin()));
  *name = platform::Windows1252ToUtf8(raw);
  *offset += static_cast<std::int64_t>(layout::kLocalHeaderSize) + header.nameLength +
             header.extraLength;
  return true;
}

bool FindNextSignature(const std::uint8_t* chunk, std::uint32_t* length,
                       std::uint32_t firstPosition) {
  // The position is 64-bit so that position + 4 cannot wrap. With length 10, positions 0 to 5 are
  // tested.
  for (std::uint64_t position = firstPosition; position + 4 < *length; ++position) {
    const std::uint8_t* at = chunk + position;
    if (layout::HasSignature(at, layout::kLocalHeaderSignature) ||
        layout::HasSignature(at, layout::kDataDescriptorSignature) ||
        layout::HasSignature(at, layout::kCentralHeaderSignature)) {
      *length = static_cast<std::uint32_t>(position);
      return true;
    }
  }
  return false;
}

}  // namespace wexolt
