#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/docx/local_file_header.h"
#include "salvage/docx/zip_record_layout.h"
#include "salvage/docx/zip_salvage_reader.h"

namespace wexolt {

namespace layout = zip_layout;

namespace {

// The source is scanned, and every entry copied, in windows of this size.
constexpr std::size_t kWindowSize = 64 * 1024;
constexpr std::size_t kSignatureSize = 4;
constexpr std::int64_t kProgressScale = 100;
// Bytes that must lie between a local header's offset and the end of the source for the entry to
// be looked at.
constexpr std::int64_t kShortestHeaderTail = 32;
// The scratch package records its offsets and sizes in 32-bit fields, so its copy of an entry
// stops short of 4 GiB.
constexpr std::uint64_t kLongestScratchCopy = std::numeric_limits<std::uint32_t>::max();

struct CopyResult {
  std::uint64_t copied = 0;
  bool written = true;
};

// Copies the source from an offset into the target, window by window, up to the next signature or
// the end of the source. The first window is searched from `firstPosition`, later ones from 0; a
// signature that a window's edge cuts, or that starts in a window's last four bytes, is not seen.
CopyResult CopyToNextSignature(platform::File& source, std::uint64_t from,
                               std::uint32_t firstPosition, std::uint64_t limit,
                               platform::File& target) {
  const std::uint64_t sourceSize = source.Length();
  std::vector<std::uint8_t> window(kWindowSize);
  CopyResult result;
  std::uint64_t position = from;
  std::uint32_t searchFrom = firstPosition;
  while (position < sourceSize && result.copied < limit) {
    const std::size_t got = source.ReadAt(position, window.data(), window.size());
    if (got == 0) {
      break;
    }
    std::uint32_t length =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(got, limit - result.copied));
    const bool found = FindNextSignature(window.data(), &length, searchFrom);
    if (!target.Write(window.data(), length)) {
      result.written = false;
      break;
    }
    result.copied += length;
    if (found) {
      break;
    }
    position += got;
    searchFrom = 0;
  }
  return result;
}

// The central directory header, the name and the end record that make the copied entry a
// one-entry package.
std::vector<std::uint8_t> CentralDirectory(const LocalFileHeader& header, std::string_view name,
                                           std::uint32_t crc, std::uint32_t dataLength,
                                           std::uint32_t uncompressedSize,
                                           std::uint32_t copiedLength) {
  std::vector<std::uint8_t> bytes(layout::kCentralHeaderSize + header.nameLength +
                                  layout::kEndRecordSize);
  std::uint8_t* central = bytes.data();
  std::copy(layout::kCentralHeaderSignature.begin(), layout::kCentralHeaderSignature.end(),
            central);
  platform::StoreLe16(central + layout::kCentralVersionMadeBy, header.versionNeeded);
  platform::StoreLe16(central + layout::kCentralVersionNeeded, header.versionNeeded);
  platform::StoreLe16(central + layout::kCentralFlags, header.flags);
  platform::StoreLe16(central + layout::kCentralMethod, header.method);
  platform::StoreLe16(central + layout::kCentralTime, header.modifiedTime);
  platform::StoreLe16(central + layout::kCentralDate, header.modifiedDate);
  platform::StoreLe32(central + layout::kCentralCrc, crc);
  platform::StoreLe32(central + layout::kCentralCompressedSize, dataLength);
  platform::StoreLe32(central + layout::kCentralUncompressedSize, uncompressedSize);
  platform::StoreLe16(central + layout::kCentralNameLength, header.nameLength);
  // Extra and comment lengths, disk, attributes and the local header's offset stay 0.

  // The name as the local header holds it, cut or padded with NULs to its length there.
  std::string nameBytes = platform::Utf8ToWindows1252(name);
  nameBytes.resize(header.nameLength, '\0');
  std::copy(nameBytes.begin(), nameBytes.end(), central + layout::kCentralHeaderSize);

  std::uint8_t* end = central + layout::kCentralHeaderSize + header.nameLength;
  std::copy(layout::kEndRecordSignature.begin(), layout::kEndRecordSignature.end(), end);
  platform::StoreLe16(end + layout::kEndEntriesOnDisk, 1);
  platform::StoreLe16(end + layout::kEndEntriesTotal, 1);
  platform::StoreLe32(end + layout::kEndDirectorySize,
                      static_cast<std::uint32_t>(layout::kCentralHeaderSize + header.nameLength));
  platform::StoreLe32(end + layout::kEndDirectoryOffset, copiedLength);
  return bytes;
}

// Puts the descriptor's CRC-32 and sizes into the copied local header.
bool PatchLocalHeader(platform::File& scratch, std::uint32_t crc, std::uint32_t dataLength,
                      std::uint32_t uncompressedSize, std::uint64_t copiedLength) {
  std::array<std::uint8_t, 12> sizes{};
  platform::StoreLe32(sizes.data(), crc);
  platform::StoreLe32(sizes.data() + 4, dataLength);
  platform::StoreLe32(sizes.data() + 8, uncompressedSize);
  return scratch.Seek(layout::kLocalCrc) && scratch.Write(sizes.data(), sizes.size()) &&
         scratch.Seek(copiedLength);
}

// The path an entry is written to, with the folders above it made; "" when there is no folder
// or the name would lead out of it.
std::string PrepareEntryTarget(std::string_view packageFolder, std::string_view name) {
  if (packageFolder.empty()) {
    return {};
  }
  const std::string folder = platform::WithTrailingSeparator(packageFolder);
  if (LeavesFolder(folder, name)) {
    return {};
  }
  const std::string path = folder + std::string(name);
  EnsureParentFolder(path);
  return path;
}

// Extracts the scratch package's one entry through the zip library into the folder. Whatever
// fails here leaves the entry without a file.
void ExtractScratchPackage(const std::string& scratchPath, const std::string& folder) {
  ZipSalvageReader reader;
  if (!reader.Open(scratchPath)) {
    return;
  }
  const std::optional<ZipEntryRecord> record = reader.ReadFirstEntryRecord();
  if (!record) {
    return;
  }
  const std::string name = ToFolderSeparators(record->name);
  if (LeavesFolder(folder, name)) {
    return;
  }
  const std::string target = folder + name;
  EnsureParentFolder(target);
  reader.ExtractFirstEntry(target);
}

}  // namespace

bool CDocxRepair::OpenSourceFile(std::string_view sourcePath) {
  sourceHandle.handle.Close();
  return sourceHandle.handle.Open(sourcePath, platform::OpenMode::kRead);
}

bool CDocxRepair::SalvageZipEntries() {
  platform::File& source = sourceHandle.handle;
  const std::uint64_t size = source.Length();
  const std::uint64_t blocks = size / kWindowSize;
  const std::uint64_t rest = size % kWindowSize;
  std::vector<std::uint8_t> block(kWindowSize);
  for (std::uint64_t i = 0; i < blocks; ++i) {
    if (i > 0 && progressWnd != nullptr) {
      progressWnd->SetPosition(static_cast<int>(i * kProgressScale / blocks));
    }
    source.ReadAt(i * kWindowSize, block.data(), kWindowSize);
    CollectSignatureOffsets(block.data(), static_cast<std::uint32_t>(kWindowSize),
                            static_cast<std::int64_t>(i * kWindowSize));
  }
  if (rest != 0) {
    source.ReadAt(size - rest, block.data(), rest);
    CollectSignatureOffsets(block.data(), static_cast<std::uint32_t>(rest),
                            static_cast<std::int64_t>(size - rest));
  }
  ExtractAllEntries(ScratchFolderPath());
  return true;
}

void CDocxRepair::CollectSignatureOffsets(const std::uint8_t* block, std::uint32_t length,
                                          std::int64_t blockOffset) {
  // Each block is searched by itself: a signature in its last four bytes is not seen.
  for (std::uint32_t j = 0; j + kSignatureSize < length; ++j) {
    if (layout::HasSignature(block + j, layout::kLocalHeaderSignature)) {
      localHeaderOffsets.push_back(blockOffset + j);
    } else if (layout::HasSignature(block + j, layout::kDataDescriptorSignature)) {
      descriptorOffsets.push_back(blockOffset + j);
    }
  }
}

void CDocxRepair::ExtractAllEntries(std::string_view packageFolder) {
  // Without a folder every entry would land relative to the root.
  if (packageFolder.empty()) {
    return;
  }
  for (const std::int64_t headerOffset : localHeaderOffsets) {
    ExtractEntry(packageFolder, headerOffset);
  }
}

void CDocxRepair::ExtractEntry(std::string_view packageFolder, std::int64_t headerOffset) {
  const auto sourceSize = static_cast<std::int64_t>(sourceHandle.handle.Length());
  if (headerOffset < 0 || headerOffset > sourceSize - kShortestHeaderTail) {
    return;
  }
  std::array<std::uint8_t, kHeaderWindowSize> bytes{};
  const std::size_t got =
      sourceHandle.handle.ReadAt(static_cast<std::uint64_t>(headerOffset), bytes.data(),
                                 bytes.size());
  const std::span<const std::uint8_t> headerBytes(bytes.data(), got);
  LocalFileHeader header;
  if (!ParseLocalFileHeader(&header, headerBytes)) {
    return;
  }
  std::string name;
  std::int64_t dataOffset = headerOffset;
  ReadEntryName(&name, &dataOffset, headerBytes, header);
  name = ToFolderSeparators(name);
  if (LeavesFolder(packageFolder, name)) {
    return;
  }
  if (header.method == layout::kMethodDeflated) {
    ExtractDeflatedEntry(name, dataOffset, header, packageFolder);
  } else {
    ExtractStoredEntry(name, dataOffset, header, packageFolder);
  }
}

bool CDocxRepair::ExtractStoredEntry(std::string_view name, std::int64_t dataOffset,
                                     const LocalFileHeader& /*header*/,
                                     std::string_view packageFolder) {
  if (dataOffset < 0) {
    return false;
  }
  const std::string path = PrepareEntryTarget(packageFolder, name);
  platform::File target;
  if (path.empty() || !target.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return false;
  }
  // The local header's sizes play no part: a stored entry is whatever lies between its data and
  // the next signature. A failed write keeps what was written before it.
  return CopyToNextSignature(sourceHandle.handle, static_cast<std::uint64_t>(dataOffset), 0,
                             std::numeric_limits<std::uint64_t>::max(), target)
      .written;
}

bool CDocxRepair::ExtractDeflatedEntry(std::string_view name, std::int64_t dataOffset,
                                       const LocalFileHeader& header,
                                       std::string_view packageFolder) {
  if (PrepareEntryTarget(packageFolder, name).empty()) {
    return false;
  }
  const std::int64_t headerSize =
      static_cast<std::int64_t>(layout::kLocalHeaderSize) + header.nameLength + header.extraLength;
  const std::int64_t headerOffset = dataOffset - headerSize;
  const std::string scratchPath = ScratchZipPath();
  platform::File scratch;
  if (headerOffset < 0 || scratchPath.empty() ||
      !scratch.Open(scratchPath, platform::OpenMode::kCreateReadWrite)) {
    return false;
  }
  // Position 0 holds the entry's own local-header signature.
  const CopyResult copy = CopyToNextSignature(
      sourceHandle.handle, static_cast<std::uint64_t>(headerOffset), 1, kLongestScratchCopy,
      scratch);
  const std::int64_t dataLength = static_cast<std::int64_t>(copy.copied) - headerSize;
  bool written = copy.written;
  if (written && dataLength > 0) {
    const auto length = static_cast<std::uint32_t>(dataLength);
    std::uint32_t crc = header.crc;
    std::uint32_t uncompressedSize = header.uncompressedSize;
    std::uint32_t descriptorCrc = 0;
    std::uint32_t descriptorCompressed = 0;
    std::uint32_t descriptorUncompressed = 0;
    ReadDataDescriptor(dataOffset, &descriptorCrc, &descriptorCompressed, &descriptorUncompressed);
    // A descriptor that measures exactly the copied data belongs to this entry.
    if (descriptorCompressed == length) {
      crc = descriptorCrc;
      uncompressedSize = descriptorUncompressed;
      written = PatchLocalHeader(scratch, crc, length, uncompressedSize, copy.copied);
    }
    const std::vector<std::uint8_t> directory =
        CentralDirectory(header, name, crc, length, uncompressedSize,
                         static_cast<std::uint32_t>(copy.copied));
    written = written && scratch.Write(directory.data(), directory.size());
  }
  scratch.Close();
  // A package that could not be written whole is not handed to the reader.
  if (!written) {
    platform::RemoveFile(scratchPath);
    return false;
  }
  ExtractScratchPackage(scratchPath, platform::WithTrailingSeparator(packageFolder));
  return true;
}

void CDocxRepair::ReadDataDescriptor(std::int64_t dataOffset, std::uint32_t* crc,
                                     std::uint32_t* compressedSize,
                                     std::uint32_t* uncompressedSize) {
  // The scan records the offsets in ascending order.
  const auto next =
      std::upper_bound(descriptorOffsets.begin(), descriptorOffsets.end(), dataOffset);
  if (next == descriptorOffsets.end() || *next < 0) {
    return;
  }
  std::array<std::uint8_t, layout::kDescriptorSize> descriptor{};
  if (sourceHandle.handle.ReadAt(static_cast<std::uint64_t>(*next), descriptor.data(),
                                 descriptor.size()) != descriptor.size()) {
    return;
  }
  if (crc != nullptr) {
    *crc = platform::LoadLe32(descriptor.data() + layout::kDescriptorCrc);
  }
  if (compressedSize != nullptr) {
    *compressedSize = platform::LoadLe32(descriptor.data() + layout::kDescriptorCompressedSize);
  }
  if (uncompressedSize != nullptr) {
    *uncompressedSize =
        platform::LoadLe32(descriptor.data() + layout::kDescriptorUncompressedSize);
  }
}

}  // namespace wexolt
