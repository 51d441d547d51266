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
#include "platform/file_times.h"
#include "platform/little_endian.h"
#include "platform/path_text.h"
#include "platform/stop_signal.h"
#include "platform/stream_window.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/docx/entry_budget.h"
#include "salvage/docx/entry_data.h"
#include "salvage/docx/local_file_header.h"
#include "salvage/docx/zip_record_layout.h"

namespace wexolt {

namespace layout = zip_layout;

namespace {

// The part of a window read first when an entry is copied.
constexpr std::size_t kWindowHead = 4 * 1024;
constexpr std::size_t kSignatureSize = 4;
constexpr std::int64_t kProgressScale = 100;
// Bytes that must lie between a local header's offset and the end of the source for the entry to
// be looked at.
constexpr std::int64_t kShortestHeaderTail = 32;
// An entry's data length stands in 32-bit size fields, so the bytes taken from its local header
// on stop short of 4 GiB.
constexpr std::uint64_t kLongestEntryCopy = std::numeric_limits<std::uint32_t>::max();

struct CopyResult {
  std::uint64_t copied = 0;
  bool written = true;
  // The limit ended the copy before a signature or the end of the source did.
  bool stoppedAtLimit = false;
};

// The block of the source being scanned, already in memory.
struct HeldBlock {
  const std::uint8_t* bytes = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Reads like File::ReadAt, from the held block when it holds every byte asked for.
std::size_t ReadSourceAt(platform::File& source, const HeldBlock& held, std::uint64_t position,
                         std::uint8_t* buffer, std::size_t count) {
  if (position >= held.offset && position - held.offset <= held.size &&
      held.size - (position - held.offset) >= count) {
    std::copy_n(held.bytes + (position - held.offset), count, buffer);
    return count;
  }
  return source.ReadAt(position, buffer, count);
}

// Copies the source from an offset into the target, window by window, up to the next signature or
// the end of the source, at most `limit` bytes; without a target it only measures. The first
// window is searched from `firstPosition`, later ones from 0; a signature that a window's edge
// cuts, or that starts in a window's last four bytes, is not seen.
CopyResult CopyToNextSignature(platform::File& source, const HeldBlock& held,
                               std::uint64_t sourceSize, std::vector<std::uint8_t>& window, std::uint64_t from,
                               std::uint32_t firstPosition, std::uint64_t limit,
                               platform::File* target) {
  CopyResult result;
  std::uint64_t position = from;
  std::uint32_t searchFrom = firstPosition;
  while (position < sourceSize) {
    if (result.copied >= limit) {
      result.stoppedAtLimit = true;
      break;
    }
    const std::uint64_t room = limit - result.copied;
    // A measure passes over a window wholly inside a hole unread: its zeros hold no signature.
    const std::uint64_t span =
        std::min<std::uint64_t>(platform::kStreamWindow, sourceSize - position);
    if (target == nullptr && source.WithinHole(position, span)) {
      result.copied += std::min(span, room);
      if (room < span) {
        result.stoppedAtLimit = true;
        break;
      }
      position += span;
      searchFrom = 0;
      continue;
    }
    // Most entries end close behind their start, so a window's head is read and searched first
    // and the rest only when no signature turned up there; what is found is the same as with one
    // read, since the head's last four positions are searched again with the rest.
    std::size_t got = ReadSourceAt(source, held, position, window.data(), kWindowHead);
    if (got == 0) {
      break;
    }
    auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(got, room));
    bool found = FindNextSignature(window.data(), &length, searchFrom);
    if (!found && got == kWindowHead && room > kWindowHead) {
      got += source.ReadAt(position + kWindowHead, window.data() + kWindowHead,
                           platform::kStreamWindow - kWindowHead);
      length = static_cast<std::uint32_t>(std::min<std::uint64_t>(got, room));
      const auto headSearched = static_cast<std::uint32_t>(kWindowHead - kSignatureSize);
      found = FindNextSignature(window.data(), &length, std::max(searchFrom, headSearched));
    }
    if (target != nullptr && !target->Write(window.data(), length)) {
      result.written = false;
      break;
    }
    result.copied += length;
    if (found) {
      break;
    }
    if (length < got) {
      result.stoppedAtLimit = true;
      break;
    }
    position += got;
    searchFrom = 0;
  }
  return result;
}

// Creates an entry's file anew. A file of an earlier entry of the same name is removed first
// rather than emptied: a file system may write an emptied file's data out before its new data
// may be written, which costs a wait on the disk for every entry of a flood of one name. Most
// names are new, so what stands in the way is only looked at when something does: a link there
// is left alone and the entry not written, as it could lead out of the folder.
bool OpenEntryTarget(const EntryPlace& place, platform::File& target) {
  const platform::Folder& folder = *place.folder;
  if (target.OpenIn(folder, place.fileName, platform::OpenMode::kCreateNew)) {
    return true;
  }
  if (folder.KindOf(place.fileName) == platform::EntryKind::kLink) {
    return false;
  }
  folder.RemoveFile(place.fileName);
  return target.OpenIn(folder, place.fileName, platform::OpenMode::kCreateReadWrite);
}

}  // namespace

bool CDocxRepair::OpenSourceFile(std::string_view sourcePath) {
  sourceHandle.handle.Close();
  const bool opened = sourceHandle.handle.Open(sourcePath, platform::OpenMode::kReadAsOpened);
  sourceLength_ = opened ? sourceHandle.handle.Length() : 0;
  sourceHeldBytes_ = opened ? sourceHandle.handle.HeldBytes() : 0;
  return opened;
}

bool CDocxRepair::SalvageZipEntries() {
  platform::File& source = sourceHandle.handle;
  const std::uint64_t size = sourceLength_;
  const std::uint64_t blocks = size / platform::kStreamWindow;
  const std::uint64_t rest = size % platform::kStreamWindow;
  entryBudget_.Reset(sourceHeldBytes_);
  entryFolders_.Forget();
  descriptorFinder.Reset();
  // Each block's entries are extracted before the next block is scanned, so only one block's
  // offsets are ever held, and their headers are read from the block itself.
  scanBlock_.resize(platform::kStreamWindow + kHeaderWindowSize);
  for (std::uint64_t i = 0; i <= blocks && !entryBudget_.Spent() && !platform::StopSignalled();
       ++i) {
    const std::uint64_t length = i < blocks ? platform::kStreamWindow : rest;
    if (length == 0) {
      break;
    }
    if (i > 0 && i < blocks && progressWnd != nullptr) {
      progressWnd->SetPosition(static_cast<int>(i * kProgressScale / blocks));
    }
    // A block wholly inside a hole of a sparse file holds no signature.
    if (source.WithinHole(i * platform::kStreamWindow, length)) {
      continue;
    }
    scanBlockOffset_ = i * platform::kStreamWindow;
    scanBlockHeld_ = source.ReadAt(scanBlockOffset_, scanBlock_.data(), scanBlock_.size());
    localHeaderOffsets.clear();
    CollectSignatureOffsets(scanBlock_.data(), static_cast<std::uint32_t>(length),
                            static_cast<std::int64_t>(scanBlockOffset_));
    ExtractAllEntries(scratch_.packageFolder);
  }
  // A budget spent before the source's end leaves the entries behind it out as well.
  if (entryBudget_.Spent() && scanBlockOffset_ + platform::kStreamWindow < size) {
    entryBudget_.NoteCut();
  }
  scanBlockHeld_ = 0;
  return true;
}

void CDocxRepair::CollectSignatureOffsets(const std::uint8_t* block, std::uint32_t length,
                                          std::int64_t blockOffset) {
  // Each block is searched by itself: a signature in its last four bytes is not seen.
  for (std::uint32_t j = 0; j + kSignatureSize < length; ++j) {
    if (layout::HasSignature(block + j, layout::kLocalHeaderSignature)) {
      localHeaderOffsets.push_back(blockOffset + j);
    }
  }
}

void CDocxRepair::ExtractAllEntries(std::string_view packageFolder) {
  // Without a folder every entry would land relative to the root.
  if (packageFolder.empty()) {
    return;
  }
  for (const std::int64_t headerOffset : localHeaderOffsets) {
    // Once the budget cannot pay for another file, no later entry can be written either.
    if (entryBudget_.Spent()) {
      entryBudget_.NoteCut();
      return;
    }
    ExtractEntry(packageFolder, headerOffset);
  }
}

void CDocxRepair::ExtractEntry(std::string_view packageFolder, std::int64_t headerOffset) {
  const auto sourceSize = static_cast<std::int64_t>(sourceLength_);
  if (headerOffset < 0 || headerOffset > sourceSize - kShortestHeaderTail) {
    return;
  }
  std::array<std::uint8_t, kHeaderWindowSize> bytes{};
  const auto offset = static_cast<std::uint64_t>(headerOffset);
  std::span<const std::uint8_t> headerBytes;
  // The block being scanned holds a header's bytes when they lie in it, or run to the source's
  // end inside it.
  const std::uint64_t wanted =
      std::min<std::uint64_t>(kHeaderWindowSize, static_cast<std::uint64_t>(sourceSize) - offset);
  if (offset >= scanBlockOffset_ && offset - scanBlockOffset_ + wanted <= scanBlockHeld_) {
    headerBytes = {scanBlock_.data() + (offset - scanBlockOffset_),
                   static_cast<std::size_t>(wanted)};
  } else {
    headerBytes = {bytes.data(), sourceHandle.handle.ReadAt(offset, bytes.data(), bytes.size())};
  }
  LocalFileHeader header;
  if (!ParseLocalFileHeader(&header, headerBytes)) {
    return;
  }
  std::string name;
  std::int64_t dataOffset = headerOffset;
  ReadEntryName(&name, &dataOffset, headerBytes, header);
  name = platform::ToFolderSeparators(name);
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
  const EntryPlace place = entryFolders_.EnsureParentFolder(packageFolder, name);
  platform::File target;
  if (place.path.empty() || !entryBudget_.TakeBlock() || !OpenEntryTarget(place, target)) {
    return false;
  }
  // The local header's sizes play no part: a stored entry is whatever lies between its data and
  // the next signature, as far as the package's budget goes. A failed write leaves no half entry.
  const CopyResult copy = CopyToNextSignature(
      sourceHandle.handle, {scanBlock_.data(), scanBlockOffset_, scanBlockHeld_}, sourceLength_,
      entryWindow_, static_cast<std::uint64_t>(dataOffset), 0, entryBudget_.Left(), &target);
  target.Close();
  entryBudget_.Spend(copy.copied);
  if (copy.stoppedAtLimit) {
    entryBudget_.NoteCut();
  }
  if (!copy.written) {
    platform::RemoveFile(place.path);
  }
  return copy.written;
}

bool CDocxRepair::ExtractDeflatedEntry(std::string_view name, std::int64_t dataOffset,
                                       const LocalFileHeader& header,
                                       std::string_view packageFolder) {
  const EntryPlace place = entryFolders_.EnsureParentFolder(packageFolder, name);
  const std::string& path = place.path;
  const std::int64_t headerSize =
      static_cast<std::int64_t>(layout::kLocalHeaderSize) + header.nameLength + header.extraLength;
  const std::int64_t headerOffset = dataOffset - headerSize;
  if (path.empty() || headerOffset < 0) {
    return false;
  }
  // The data runs from behind the header to the next signature; the search starts behind the
  // entry's own signature.
  const CopyResult measured = CopyToNextSignature(
      sourceHandle.handle, {scanBlock_.data(), scanBlockOffset_, scanBlockHeld_}, sourceLength_,
      entryWindow_, static_cast<std::uint64_t>(headerOffset), 1, kLongestEntryCopy, nullptr);
  const std::int64_t dataLength = static_cast<std::int64_t>(measured.copied) - headerSize;
  if (dataLength <= 0) {
    return false;  // no data, no file
  }
  const auto length = static_cast<std::uint32_t>(dataLength);
  std::uint32_t uncompressedSize = header.uncompressedSize;
  std::uint32_t descriptorCompressed = 0;
  std::uint32_t descriptorUncompressed = 0;
  ReadDataDescriptor(dataOffset, nullptr, &descriptorCompressed, &descriptorUncompressed);
  // A descriptor that measures exactly the data belongs to this entry.
  if (descriptorCompressed == length) {
    uncompressedSize = descriptorUncompressed;
  }

  platform::File target;
  if (!entryBudget_.TakeBlock() || !OpenEntryTarget(place, target)) {
    return false;
  }
  // The stated size caps the output; the entry's own inflation limit and what is left of the
  // package's budget cut a bomb short, keeping what was inflated up to there.
  const std::uint64_t allowance = std::min(InflationLimitFor(length), entryBudget_.Left());
  const EntryDataOutcome outcome =
      entryWriter_.Write(sourceHandle.handle, static_cast<std::uint64_t>(dataOffset), length, true,
                         std::min<std::uint64_t>(uncompressedSize, allowance), target);
  target.Close();
  entryBudget_.Spend(outcome.produced);
  if (allowance < uncompressedSize && outcome.produced == allowance) {
    entryBudget_.NoteCut();
  }
  // A failed write leaves no half entry; only a file written without error takes the entry's
  // time.
  if (outcome.writeFailed) {
    platform::RemoveFile(path);
  } else if (outcome.written) {
    if (const std::optional<std::int64_t> moment =
            platform::FromDosDateTime({header.modifiedDate, header.modifiedTime})) {
      platform::SetFileModificationTime(path, *moment);
    }
  }
  return outcome.written;
}

void CDocxRepair::ReadDataDescriptor(std::int64_t dataOffset, std::uint32_t* crc,
                                     std::uint32_t* compressedSize,
                                     std::uint32_t* uncompressedSize) {
  const std::optional<std::uint64_t> next =
      dataOffset < 0 ? std::nullopt
                     : descriptorFinder.FirstAfter(sourceHandle.handle,
                                                   static_cast<std::uint64_t>(dataOffset));
  if (!next) {
    return;
  }
  std::array<std::uint8_t, layout::kDescriptorSize> descriptor{};
  if (sourceHandle.handle.ReadAt(*next, descriptor.data(),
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
