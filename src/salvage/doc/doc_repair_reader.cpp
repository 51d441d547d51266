// The binary engine's own compound-file reader: it takes the FAT from wherever the header and the
// DIFAT point, or finds it by the shape of its sectors when they no longer do, and copies sector
// chains out into scratch files, whole sectors or up to a stream's size.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/little_endian.h"
#include "platform/compound_storage/compound_file_layout.h"
#include "platform/stream_window.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/fat_recovery.h"

namespace wexolt {

namespace {

using compound_file::kEntriesPerSector;
using compound_file::kFreeSector;
using compound_file::kSectorSize;
using compound_file::SectorOffset;

constexpr SectorValues kZeroSector{};

// The entries of a FAT sector that cannot be read. Read as free, each ends a walk there, and the
// sectors after the one that led to it are taken on as contiguous.
constexpr SectorValues kUnknownFatSector = [] {
  SectorValues values{};
  values.fill(compound_file::kFreeSector);
  return values;
}();

void SetProgress(platform::ProgressBar* progressWnd, std::uint64_t done, std::uint64_t total) {
  if (progressWnd != nullptr && total > 0) {
    progressWnd->SetPosition(static_cast<int>(done * 100 / total));
  }
}

// Whole 512-byte sectors of the file, the header included.
std::size_t SectorCount(std::uint64_t fileLength) {
  return static_cast<std::size_t>(fileLength / kSectorSize);
}

// One flag per sector of the file, for walks over links that hostile files may bend into loops.
class SectorSet {
 public:
  explicit SectorSet(std::uint64_t fileLength)
      : seen_(static_cast<std::size_t>((fileLength + kSectorSize - 1) / kSectorSize)) {}

  // Marks the sector; false when it was marked already. Only sectors inside the file are asked.
  bool Insert(std::int32_t sector) {
    const auto index = static_cast<std::size_t>(sector);
    if (seen_[index]) {
      return false;
    }
    seen_[index] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

// The input's length rounded up to whole sectors: no stream copy needs to be longer.
std::uint64_t WholeSectorsOf(std::uint64_t fileLength) {
  return (fileLength + kSectorSize - 1) / kSectorSize * kSectorSize;
}

}  // namespace

void CDocRepair::SetErrorText(std::string_view text) { errorText = text; }

std::int32_t CDocRepair::ReadDifatEntries(const std::int32_t* values, std::uint32_t byteCount,
                                          std::vector<std::int32_t>* list) {
  const std::uint32_t count = byteCount / 4;
  if (values == nullptr || count == 0) {
    return 0;
  }
  // In a DIFAT sector the last entry links to the next DIFAT sector; it names no FAT sector.
  const bool isDifatSector = byteCount == kSectorSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    SetProgress(progressWnd, i, count);
    const std::int32_t value = values[i];
    // Sector 0 means no sector, but for the header's first entry: many writers put the first
    // FAT sector there.
    const bool named = value > 0 || (value == 0 && !isDifatSector && i == 0);
    if (named && !(isDifatSector && i == compound_file::kNextDifatIndex) && list != nullptr) {
      list->push_back(value);
    }
  }
  return values[count - 1];
}

void CDocRepair::AppendFatEntries(const std::int32_t* values, std::uint32_t byteCount,
                                  std::vector<std::int32_t>* fat) {
  if (values == nullptr || fat == nullptr) {
    return;
  }
  fat->insert(fat->end(), values, values + byteCount / 4);
}

bool CDocRepair::LoadFat() {
  if (fileLength < compound_file::kHeaderSize) {
    SetErrorText("file too small");
    return false;
  }
  sourceFile.ReadAt(0, headerBytes.data(), headerBytes.size());

  std::array<std::int32_t, compound_file::kHeaderDifatCount> headerDifat{};
  for (std::size_t i = 0; i < headerDifat.size(); ++i) {
    headerDifat[i] =
        platform::LoadLe32Signed(headerBytes.data() + compound_file::kHeaderDifatOffset + 4 * i);
  }
  ReadDifatEntries(headerDifat.data(), compound_file::kHeaderDifatBytes, &fatSectors);

  const std::size_t sectorCount = SectorCount(fileLength);
  reservedSectors.Reset(static_cast<std::size_t>(SectorsAfterHeader(fileLength)));
  SectorSet difatSectorsMet(fileLength);
  std::int32_t difatSector =
      platform::LoadLe32Signed(headerBytes.data() + compound_file::kFirstDifatSectorOffset);
  // A real FAT-sector list is far shorter than the file's sector count; a longer one is hostile.
  while (difatSector > 0 && fatSectors.size() < sectorCount) {
    const std::uint64_t offset = SectorOffset(difatSector);
    // A DIFAT sector met before closes a loop.
    if (offset >= fileLength || !difatSectorsMet.Insert(difatSector)) {
      break;
    }
    reservedSectors.Reserve(difatSector);
    const SectorValues values = ReadSectorValues(sourceFile, offset);
    difatSector = ReadDifatEntries(values.data(), kSectorSize, &fatSectors);
  }

  for (std::size_t k = 0; k < fatSectors.size(); ++k) {
    SetProgress(progressWnd, k, fatSectors.size());
    // Entries past the file's sector count could only be asked for sectors beyond its end.
    if (fatEntries.size() >= sectorCount) {
      continue;
    }
    const std::int32_t fatSector = fatSectors[k];
    SectorValues values = kUnknownFatSector;
    if (fatSector >= 0 && SectorOffset(fatSector) < fileLength) {
      values = ReadSectorValues(sourceFile, SectorOffset(fatSector));
    }
    // Even a wiped FAT sector keeps its place out of every stream; but a wiped header names
    // sector 0 as well, whatever it holds, so that one counts only when it looks like either.
    const bool named = fatSector != 0 || values[0] == compound_file::kFatSectorMark ||
                       values == kZeroSector;
    if (named) {
      reservedSectors.Reserve(fatSector);
    }
    // A FAT sector at sector 0 marks itself.
    if (fatSector == 0 && values[0] != compound_file::kFatSectorMark) {
      values = kUnknownFatSector;
    }
    // Only one sector of a chain can lead to sector 0, so a FAT sector of zeros is a wiped one.
    if (values == kZeroSector) {
      values = kUnknownFatSector;
    }
    // A sector passed over keeps its place, so that the entries after it still describe the
    // sectors they belong to.
    AppendFatEntries(values.data(), kSectorSize, &fatEntries);
  }
  // A FAT the header lost, in part or whole, may still be found by the shape of its sectors.
  const std::size_t loaded = std::min(fatSectors.size(), fatEntries.size() / kEntriesPerSector);
  const std::uint64_t sectorsAfterHeader = SectorsAfterHeader(fileLength);
  const bool headerDescribesFat =
      fatEntries.size() >= sectorsAfterHeader &&
      MarksExactlyItsSectors(fatEntries, std::span(fatSectors.data(), loaded), sectorsAfterHeader);
  if (!headerDescribesFat) {
    RecoveredFat recovered = RecoverFat(sourceFile, fileLength);
    if (!recovered.entries.empty()) {
      // The FAT found says itself where its FAT and DIFAT sectors are; what the header listed
      // instead is no longer kept out of the streams.
      fatEntries = std::move(recovered.entries);
      reservedSectors.Reset(static_cast<std::size_t>(sectorsAfterHeader));
      for (std::size_t sector = 0; sector < sectorsAfterHeader; ++sector) {
        if (fatEntries[sector] == compound_file::kFatSectorMark ||
            fatEntries[sector] == compound_file::kDifatSectorMark) {
          reservedSectors.Reserve(static_cast<std::int64_t>(sector));
        }
      }
    }
    for (const std::int32_t sector : recovered.sectors) {
      reservedSectors.Reserve(sector);
    }
  }
  fatSectors.clear();
  // The directory and the mini FAT the header names; sector 0 there means none.
  for (const std::size_t field :
       {compound_file::kFirstDirectorySectorOffset, compound_file::kFirstMiniFatSectorOffset}) {
    const std::int32_t start = platform::LoadLe32Signed(headerBytes.data() + field);
    if (start > 0) {
      ReserveChain(start);
    }
  }
  return true;
}

void CDocRepair::ReserveChain(std::int32_t startSector) {
  // A reserved sector ends the walk, which closes any loop. The FAT's last sector may describe
  // sectors past the end of the file, which cannot be reserved: a link there ends the walk too.
  const std::uint64_t sectors =
      std::min<std::uint64_t>(fatEntries.size(), SectorsAfterHeader(fileLength));
  for (std::int32_t sector = startSector;
       sector >= 0 && static_cast<std::uint64_t>(sector) < sectors &&
       !reservedSectors.Contains(sector);
       sector = fatEntries[static_cast<std::size_t>(sector)]) {
    reservedSectors.Reserve(sector);
  }
}

std::string CDocRepair::ExtractChain(std::int32_t startSector, std::uint64_t maxBytes) {
  if (startSector < 0 || SectorOffset(startSector) > fileLength) {
    return {};
  }
  const std::string path = NewScratchPath();
  if (path.empty()) {
    return {};
  }
  platform::File scratch;
  if (!scratch.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return {};
  }

  // A stream is never longer than the file that holds it: the rest of the file after a broken
  // chain is cut there, and that counts as a cut. A smaller limit is the caller's own choice.
  const std::uint64_t fileCap = WholeSectorsOf(fileLength);
  const std::uint64_t limit = std::min(maxBytes, fileCap);
  std::uint64_t copied = 0;
  // Writes up to count bytes within the limit and the scratch budget; false once anything was
  // held back or the disk refused, which ends the copy. What was written stays, and the caller
  // still gets the file to salvage from.
  const auto write = [&](const std::uint8_t* data, std::size_t count) {
    std::uint64_t allowed = std::min<std::uint64_t>(count, limit - copied);
    if (allowed < count && limit == fileCap) {
      ReportScratchCut();
    }
    allowed = TakeScratchBytes(allowed);
    const bool written = scratch.Write(data, static_cast<std::size_t>(allowed));
    copied += allowed;
    return written && allowed == count;
  };

  const std::size_t sectorCount = static_cast<std::size_t>(fileCap / kSectorSize);
  if (chainSectors_.size() != sectorCount) {
    chainSectors_.assign(sectorCount, false);
  }
  std::vector<std::size_t> met;
  std::optional<std::uint64_t> lastWritten;
  std::optional<std::int32_t> lastFatValue;
  std::array<std::uint8_t, kSectorSize> sector{};
  std::int32_t current = startSector;
  bool complete = true;
  while (true) {
    const std::uint64_t offset = SectorOffset(current);
    const auto index = static_cast<std::size_t>(current);
    // A sector met before closes a loop.
    if (offset >= fileLength || chainSectors_[index]) {
      break;
    }
    chainSectors_[index] = true;
    met.push_back(index);
    // A sector cut by the end of the file is completed with zeros.
    sourceFile.ReadAt(offset, sector.data(), sector.size());
    if (!write(sector.data(), sector.size())) {
      complete = false;
      break;
    }
    lastWritten = offset;
    if (index >= fatEntries.size()) {
      break;
    }
    lastFatValue = fatEntries[index];
    if (*lastFatValue < 0) {
      break;
    }
    current = *lastFatValue;
  }

  for (const std::size_t index : met) {
    chainSectors_[index] = false;
  }

  // A chain that did not end on its end mark is broken: the sectors after it are taken as the
  // rest of the stream, passing over those known to hold something else.
  const bool endedOnMark = lastFatValue == compound_file::kEndOfChain;
  if (complete && lastWritten && !endedOnMark) {
    std::vector<std::uint8_t> window(platform::kStreamWindow);
    for (std::uint64_t offset = *lastWritten + kSectorSize; offset < fileLength;) {
      const auto piece = static_cast<std::size_t>(
          std::min<std::uint64_t>(platform::kStreamWindow, fileLength - offset));
      sourceFile.ReadAt(offset, window.data(), piece);
      // Writes the sectors of the window from runStart up to at, as one run.
      std::size_t runStart = 0;
      bool going = true;
      const auto writeRun = [&](std::size_t at) {
        going = going && (runStart == at || write(window.data() + runStart, at - runStart));
      };
      for (std::size_t at = 0; going && at < piece; at += kSectorSize) {
        const auto place = static_cast<std::int64_t>((offset + at) / kSectorSize - 1);
        if (reservedSectors.Contains(place)) {
          writeRun(at);
          runStart = std::min<std::size_t>(at + kSectorSize, piece);
        }
      }
      writeRun(piece);
      if (!going) {
        break;
      }
      offset += piece;
    }
  }
  return path;
}

std::string CDocRepair::ExtractMiniStream(std::int32_t rootStart, std::int32_t miniStart,
                                          std::uint32_t size) {
  const std::uint64_t begin = std::uint64_t{static_cast<std::uint32_t>(miniStart)} *
                              compound_file::kMiniSectorSize;
  // The mini stream is never longer than the file that holds it.
  if (rootStart < 0 || miniStart < 0 || size == 0 || begin >= fileLength ||
      SectorOffset(rootStart) >= fileLength) {
    return {};
  }
  const std::uint64_t end = begin + size;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kSectorSize> sector{};
  SectorSet met(fileLength);
  std::int32_t current = rootStart;
  // Walks the mini stream sector by sector up to the end of the wanted run. Each step reads a
  // sector of the file it has not read before, so the walk ends within the file's sector count.
  for (std::uint64_t at = 0; at < end; at += kSectorSize) {
    const std::uint64_t offset = SectorOffset(current);
    if (offset >= fileLength || !met.Insert(current)) {
      break;
    }
    if (at + kSectorSize > begin) {
      sourceFile.ReadAt(offset, sector.data(), sector.size());
      const std::uint64_t from = std::max(at, begin);
      const std::uint64_t to = std::min(at + kSectorSize, end);
      bytes.insert(bytes.end(), sector.begin() + (from - at), sector.begin() + (to - at));
    }
    const auto index = static_cast<std::size_t>(current);
    const std::int32_t next = index < fatEntries.size() ? fatEntries[index] : kFreeSector;
    if (next == compound_file::kEndOfChain) {
      break;
    }
    // A broken link goes on with the next sector not reserved, as a broken chain of the file does.
    if (next >= 0) {
      current = next;
    } else {
      do {
        ++current;
      } while (reservedSectors.Contains(current));
    }
  }
  if (bytes.empty()) {
    return {};
  }
  const std::string path = NewScratchPath();
  platform::File scratch;
  if (path.empty() || !scratch.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return {};
  }
  scratch.Write(bytes.data(), static_cast<std::size_t>(TakeScratchBytes(bytes.size())));
  return path;
}

}  // namespace wexolt
