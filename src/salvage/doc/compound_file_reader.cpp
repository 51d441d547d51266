// The binary engine's own compound-file reader: it takes the FAT from wherever the header and the
// DIFAT point and copies sector chains out into scratch files, whole sectors only.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/guid_name.h"
#include "platform/little_endian.h"
#include "platform/compound_file_layout.h"
#include "salvage/doc/doc_repair.h"

namespace wexolt {

namespace {

using compound_file::kEntriesPerSector;
using compound_file::kSectorSize;
using compound_file::SectorOffset;

// The rest of a file after a broken chain is copied through a window of this size.
constexpr std::size_t kCopyWindow = 65536;

using SectorValues = std::array<std::int32_t, kEntriesPerSector>;

void SetProgress(platform::ProgressBar* progressWnd, std::uint64_t done, std::uint64_t total) {
  if (progressWnd != nullptr && total > 0) {
    progressWnd->SetPosition(static_cast<int>(done * 100 / total));
  }
}

// The 128 int32 values of the sector at offset.
SectorValues ReadSectorValues(platform::File& file, std::uint64_t offset) {
  std::array<std::uint8_t, kSectorSize> bytes{};
  file.ReadAt(offset, bytes.data(), bytes.size());
  SectorValues values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = platform::LoadLe32Signed(bytes.data() + 4 * i);
  }
  return values;
}

// Whole 512-byte sectors of the file, the header included.
std::size_t SectorCount(std::uint32_t fileLength) { return fileLength / kSectorSize; }

// One flag per sector of the file, for walks over links that hostile files may bend into loops.
class SectorSet {
 public:
  explicit SectorSet(std::uint32_t fileLength)
      : seen_((std::uint64_t{fileLength} + kSectorSize - 1) / kSectorSize) {}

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

// Appends the source from offset to its end, window by window; a failed write ends it.
void AppendRest(platform::File& source, std::uint64_t offset, std::uint64_t fileLength,
                platform::File& target) {
  std::vector<std::uint8_t> window(kCopyWindow);
  while (offset < fileLength) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyWindow, fileLength - offset));
    source.ReadAt(offset, window.data(), piece);
    if (!target.Write(window.data(), piece)) {
      return;
    }
    offset += piece;
  }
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
    if (value > 0 && !(isDifatSector && i == compound_file::kNextDifatIndex) && list != nullptr) {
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
    const SectorValues values = ReadSectorValues(sourceFile, offset);
    difatSector = ReadDifatEntries(values.data(), kSectorSize, &fatSectors);
  }

  for (std::size_t k = 0; k < fatSectors.size(); ++k) {
    SetProgress(progressWnd, k, fatSectors.size());
    const std::int32_t fatSector = fatSectors[k];
    // Entries past the file's sector count could only be asked for sectors beyond its end.
    if (fatSector <= 0 || SectorOffset(fatSector) >= fileLength ||
        fatEntries.size() >= sectorCount) {
      continue;
    }
    const SectorValues values = ReadSectorValues(sourceFile, SectorOffset(fatSector));
    AppendFatEntries(values.data(), kSectorSize, &fatEntries);
  }
  fatSectors.clear();
  return true;
}

std::string CDocRepair::ExtractChain(std::int32_t startSector) {
  if (startSector < 0 || SectorOffset(startSector) > fileLength) {
    return {};
  }
  const std::string folder = GetDocScratchFolder();
  if (folder.empty()) {
    return {};
  }
  const std::string path = folder + platform::MakeGuidName();
  platform::File scratch;
  if (!scratch.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return {};
  }

  // A failed write (a full disk) ends the copy; what was written stays, and the caller still gets
  // the file to salvage from.
  SectorSet copied(fileLength);
  std::optional<std::uint64_t> lastWritten;
  std::optional<std::int32_t> lastFatValue;
  std::array<std::uint8_t, kSectorSize> sector{};
  std::int32_t current = startSector;
  while (true) {
    const std::uint64_t offset = SectorOffset(current);
    if (offset >= fileLength || !copied.Insert(current)) {
      break;
    }
    // A sector cut by the end of the file is completed with zeros.
    sourceFile.ReadAt(offset, sector.data(), sector.size());
    if (!scratch.Write(sector.data(), sector.size())) {
      return path;
    }
    lastWritten = offset;
    if (static_cast<std::size_t>(current) >= fatEntries.size()) {
      break;
    }
    lastFatValue = fatEntries[static_cast<std::size_t>(current)];
    if (*lastFatValue < 0) {
      break;
    }
    current = *lastFatValue;
  }

  // A chain that did not end on its end mark is broken: everything after it may still belong to it.
  const bool endedOnMark = lastFatValue == compound_file::kEndOfChain;
  if (lastWritten && !endedOnMark) {
    AppendRest(sourceFile, *lastWritten + kSectorSize, fileLength, scratch);
  }
  return path;
}

}  // namespace wexolt
