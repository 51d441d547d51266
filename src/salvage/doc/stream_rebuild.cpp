// The directory scan and the rebuild: the four streams of a Word document found in a block of
// directory entries are copied out along their chains and written into a copy of the blank
// document, which then goes to the word processor.

#include "salvage/doc/stream_rebuild.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/compound_file_layout.h"
#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/little_endian.h"
#include "salvage/doc/blank_document.h"
#include "salvage/doc/doc_repair.h"

namespace wexolt {

namespace {

using compound_file::kDirectoryEntrySize;

// A directory block is read in one piece of this size: 512 entries.
constexpr std::size_t kDirectoryBlockSize = 65536;
constexpr std::size_t kCopyPiece = 65536;

// An entry's name is considered only when its length field, in bytes, stays below this.
constexpr std::uint16_t kNameLengthLimit = 64;
constexpr std::size_t kNameCharacters = 32;

enum StreamSlot : std::size_t { kData, kTable1, kTable0, kWordDocument, kSlotCount };
constexpr std::array<std::string_view, kSlotCount> kStreamNames = {"Data", "1Table", "0Table",
                                                                   "WordDocument"};

// Whether the entry's UTF-16 name, up to its first NUL, is exactly the ASCII name.
bool EntryNameIs(const std::uint8_t* entry, std::string_view name) {
  std::size_t i = 0;
  for (; i < kNameCharacters; ++i) {
    const std::uint16_t character = platform::LoadLe16(entry + 2 * i);
    if (character == 0) {
      break;
    }
    if (i >= name.size() || character != static_cast<unsigned char>(name[i])) {
      return false;
    }
  }
  return i == name.size();
}

// Fills the first start sector of each stream name found among the block's stream entries; an
// entry that starts at -1 leaves its name open for a later entry.
std::array<std::int32_t, kSlotCount> FindStreamStarts(const std::vector<std::uint8_t>& block) {
  std::array<std::int32_t, kSlotCount> starts;
  starts.fill(-1);
  for (std::size_t offset = 0; offset + kDirectoryEntrySize <= block.size();
       offset += kDirectoryEntrySize) {
    const std::uint8_t* entry = block.data() + offset;
    if (platform::LoadLe16(entry + compound_file::kEntryNameLengthOffset) >= kNameLengthLimit ||
        entry[compound_file::kEntryTypeOffset] != compound_file::kStreamEntryType) {
      continue;
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
      if (starts[slot] == -1 && EntryNameIs(entry, kStreamNames[slot])) {
        starts[slot] =
            platform::LoadLe32Signed(entry + compound_file::kEntryStartSectorOffset);
      }
    }
  }
  return starts;
}

}  // namespace

bool CDocRepair::ScanDirectory(std::int64_t offset, platform::File& file) {
  std::vector<std::uint8_t> block(kDirectoryBlockSize, 0);
  if (offset >= 0) {
    file.ReadAt(static_cast<std::uint64_t>(offset), block.data(), block.size());
  }
  const std::array<std::int32_t, kSlotCount> starts = FindStreamStarts(block);

  std::array<std::string, kSlotCount> paths;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (starts[slot] >= 0) {
      paths[slot] = ExtractChain(starts[slot]);
    }
  }
  const std::string rebuilt =
      RebuildDoc(paths[kTable1], paths[kWordDocument], paths[kData], paths[kTable0]);
  if (rebuilt.empty()) {
    return false;
  }
  return SaveDocThroughWord(rebuilt);
}

std::string CDocRepair::RebuildDoc(std::string_view tablePath, std::string_view wordDocumentPath,
                                   std::string_view dataPath, std::string_view zeroTablePath) {
  if (tablePath.empty() && wordDocumentPath.empty() && dataPath.empty() &&
      zeroTablePath.empty()) {
    return {};
  }
  const std::string folder = GetDocScratchFolder();
  if (folder.empty()) {
    return {};
  }
  const std::string rebuiltPath = folder + platform::MakeGuidName() + ".doc";
  platform::CopyFile(templatePath, rebuiltPath, false);

  platform::StorageStatus status = platform::StorageStatus::kOk;
  std::unique_ptr<platform::CompoundStorage> storage =
      platform::CompoundStorage::Open(rebuiltPath, &status);
  if (storage == nullptr) {
    return {};
  }
  const std::array<std::pair<std::string_view, std::string_view>, 4> streams = {{
      {"1Table", tablePath},
      {"WordDocument", wordDocumentPath},
      {"Data", dataPath},
      {"0Table", zeroTablePath},
  }};
  for (const auto& [name, path] : streams) {
    if (!path.empty()) {
      WriteStorageStream(*storage, name, path);
      platform::RemoveFile(path);
    }
  }
  storage->Commit();
  storage.reset();
  return rebuiltPath;
}

void WriteStorageStream(platform::CompoundStorage& storage, std::string_view name,
                        std::string_view path) {
  platform::StorageStatus status = platform::StorageStatus::kOk;
  std::unique_ptr<platform::CompoundStream> stream = storage.OpenStream(name, &status);
  if (stream == nullptr && status == platform::StorageStatus::kFileNotFound) {
    stream = storage.CreateStream(name, &status);
  }
  if (stream == nullptr) {
    return;
  }
  platform::File file;
  if (file.Open(path, platform::OpenMode::kRead)) {
    CopyFileToStream(*stream, file);
    file.Close();
  }
  stream->Commit();
}

void CopyFileToStream(platform::CompoundStream& stream, platform::File& file) {
  const std::uint64_t length = file.Length();
  const std::uint64_t wholePieces = length / kCopyPiece;
  const std::size_t rest = static_cast<std::size_t>(length % kCopyPiece);
  stream.Seek(0);
  std::vector<std::uint8_t> piece(kCopyPiece);
  const auto copyPiece = [&](std::uint64_t offset, std::size_t count) {
    file.Seek(offset);
    const std::size_t read = file.Read(piece.data(), count);
    stream.Write(piece.data(), read);
  };
  for (std::uint64_t i = 0; i < wholePieces; ++i) {
    copyPiece(i * kCopyPiece, kCopyPiece);
  }
  if (rest > 0) {
    copyPiece(wholePieces * kCopyPiece, rest);
  }
}

void WriteBlankTemplate(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return;
  }
  const std::span<const std::uint8_t> bytes = resources::BlankDocument();
  file.Write(bytes.data(), bytes.size());
}

}  // namespace wexolt
