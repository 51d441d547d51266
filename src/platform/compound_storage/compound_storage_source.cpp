#include "platform/compound_storage/compound_storage_source.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/compound_storage/compound_storage_io.h"
#include "platform/compound_storage/compound_storage_names.h"
#include "platform/little_endian.h"
#include "platform/stream_window.h"

namespace wexolt::platform::storage_internal {

namespace cf = compound_file;

namespace {

constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit; }

bool HasDuplicates(std::vector<std::uint32_t> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) != values.end();
}

// Looks up the entries of a sector table (the FAT or the mini FAT) one table sector at a time,
// keeping the last sector read.
class TableReader {
 public:
  using Locate = std::function<bool(std::uint64_t tableSector, std::uint32_t* sector)>;

  TableReader(int descriptor, std::uint64_t tableSectors, Locate locate)
      : descriptor_(descriptor), tableSectors_(tableSectors), locate_(std::move(locate)) {}

  // The table's value at index; false when the index lies beyond the table or a read fails.
  bool Lookup(std::uint32_t index, std::uint32_t* value) {
    const std::uint64_t tableSector = index / cf::kEntriesPerSector;
    if (tableSector >= tableSectors_) {
      return false;
    }
    if (tableSector != cached_) {
      std::uint32_t sector = 0;
      cached_ = kNoIndex;
      if (!locate_(tableSector, &sector) ||
          !ReadAt(descriptor_, cf::SectorOffset(sector), bytes_.data(), bytes_.size())) {
        return false;
      }
      cached_ = tableSector;
    }
    *value = LoadLe32(bytes_.data() + 4 * (index % cf::kEntriesPerSector));
    return true;
  }

 private:
  int descriptor_;
  std::uint64_t tableSectors_;
  Locate locate_;
  std::uint64_t cached_ = kNoIndex;
  std::array<std::uint8_t, cf::kSectorSize> bytes_{};
};

// Follows count links of a chain from start and hands each sector to visit. Every sector must lie
// below limit, which is never above the largest regular sector number, so that no mark passes.
bool WalkChain(TableReader& table, std::uint32_t start, std::uint64_t count, std::uint64_t limit,
               const std::function<bool(std::uint32_t)>& visit) {
  std::uint32_t sector = start;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (sector >= limit || !visit(sector)) {
      return false;
    }
    if (i + 1 < count && !table.Lookup(sector, &sector)) {
      return false;
    }
  }
  return true;
}

// Finds the sector at a position of an indexed chain, walking on from the last one found when
// that is on the way, otherwise from the nearest checkpoint.
class ChainCursor {
 public:
  ChainCursor(const ChainIndex& chain, TableReader& fat, std::uint64_t limit)
      : chain_(chain), fat_(fat), limit_(limit) {}

  bool SectorAt(std::uint64_t index, std::uint32_t* sector) {
    if (index >= chain_.length) {
      return false;
    }
    const std::uint64_t checkpoint = index / kChainCheckpointSpacing;
    if (lastIndex_ == kNoIndex || lastIndex_ > index ||
        lastIndex_ / kChainCheckpointSpacing != checkpoint) {
      lastIndex_ = checkpoint * kChainCheckpointSpacing;
      lastSector_ = chain_.checkpoints[checkpoint];
    }
    while (lastIndex_ < index) {
      if (!fat_.Lookup(lastSector_, &lastSector_) || lastSector_ >= limit_) {
        lastIndex_ = kNoIndex;
        return false;
      }
      ++lastIndex_;
    }
    *sector = lastSector_;
    return true;
  }

 private:
  const ChainIndex& chain_;
  TableReader& fat_;
  std::uint64_t limit_;
  std::uint64_t lastIndex_ = kNoIndex;
  std::uint32_t lastSector_ = 0;
};

}  // namespace

bool SourceFile::Load(int descriptor) {
  *this = SourceFile();
  descriptor_ = descriptor;
  return LoadHeader() && LoadFatSectors() && LoadDirectory() && CheckTree() && LoadMiniStream() &&
         CheckStreams();
}

bool SourceFile::LoadHeader() {
  if (!FileLength(descriptor_, &fileLength_) || fileLength_ < cf::kHeaderSize ||
      !ReadAt(descriptor_, 0, header_.data(), header_.size())) {
    return false;
  }
  // A last sector cut short still counts; what is missing of it reads as zeros.
  sectorCount_ = std::min<std::uint64_t>(CeilDiv(fileLength_ - cf::kHeaderSize, cf::kSectorSize),
                                         std::uint64_t{cf::kMaxRegularSector} + 1);
  const std::uint8_t* h = header_.data();
  if (!std::equal(cf::kSignature.begin(), cf::kSignature.end(), h + cf::kSignatureOffset) ||
      LoadLe16(h + cf::kByteOrderOffset) != cf::kByteOrderMark ||
      LoadLe16(h + cf::kMajorVersionOffset) != cf::kMajorVersion3 ||
      LoadLe16(h + cf::kSectorShiftOffset) != cf::kSectorShift ||
      LoadLe16(h + cf::kMiniSectorShiftOffset) != cf::kMiniSectorShift) {
    return false;
  }
  miniStreamCutoff_ = LoadLe32(h + cf::kMiniStreamCutoffOffset);
  return true;
}

bool SourceFile::LoadFatSectors() {
  const std::uint64_t fatCount = LoadLe32(header_.data() + cf::kFatSectorCountOffset);
  // A FAT may describe more sectors than the file holds (a file cut short, spare FAT sectors),
  // but not many times more: the cap keeps a hostile count from filling memory.
  constexpr std::uint64_t kSpareFatEntries = 8 * cf::kEntriesPerSector;
  if (fatCount == 0 || fatCount * cf::kEntriesPerSector > 2 * sectorCount_ + kSpareFatEntries) {
    return false;
  }
  const auto take = [this](std::uint32_t sector) {
    if (sector >= sectorCount_) {
      return false;
    }
    fatSectors_.push_back(sector);
    return true;
  };
  for (std::uint32_t i = 0; i < cf::kHeaderDifatCount && fatSectors_.size() < fatCount; ++i) {
    if (!take(LoadLe32(header_.data() + cf::kHeaderDifatOffset + 4 * i))) {
      return false;
    }
  }
  // Each DIFAT sector read adds at least one FAT sector, so the walk ends within fatCount steps.
  std::uint32_t difatSector = LoadLe32(header_.data() + cf::kFirstDifatSectorOffset);
  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  std::vector<std::uint32_t> difatSectors;
  while (fatSectors_.size() < fatCount) {
    if (difatSector >= sectorCount_ ||
        !ReadAt(descriptor_, cf::SectorOffset(difatSector), bytes.data(), bytes.size())) {
      return false;
    }
    difatSectors.push_back(difatSector);
    for (std::uint32_t i = 0; i < cf::kFatSectorsPerDifatSector && fatSectors_.size() < fatCount;
         ++i) {
      if (!take(LoadLe32(bytes.data() + 4 * i))) {
        return false;
      }
    }
    difatSector = LoadLe32(bytes.data() + 4 * cf::kNextDifatIndex);
  }
  return !HasDuplicates(fatSectors_) && !HasDuplicates(std::move(difatSectors));
}

bool SourceFile::LoadDirectory() {
  TableReader fat(descriptor_, fatSectors_.size(), [this](std::uint64_t i, std::uint32_t* sector) {
    *sector = fatSectors_[i];
    return true;
  });
  constexpr std::uint64_t kMaxSectors = kMaxDirectoryEntries / cf::kEntriesPerDirectorySector;
  std::vector<std::uint32_t> sectors;
  std::uint32_t sector = LoadLe32(header_.data() + cf::kFirstDirectorySectorOffset);
  while (sector != kEndOfChain) {
    if (sector >= sectorCount_ || sectors.size() >= kMaxSectors) {
      return false;
    }
    sectors.push_back(sector);
    if (!fat.Lookup(sector, &sector)) {
      return false;
    }
  }
  if (sectors.empty() || HasDuplicates(sectors)) {
    return false;
  }

  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  for (const std::uint32_t directorySector : sectors) {
    if (!ReadAt(descriptor_, cf::SectorOffset(directorySector), bytes.data(), bytes.size())) {
      return false;
    }
    for (std::uint32_t slot = 0; slot < cf::kEntriesPerDirectorySector; ++slot) {
      DirectoryEntry& entry = entries_.emplace_back();
      std::copy_n(bytes.begin() + slot * cf::kDirectoryEntrySize, cf::kDirectoryEntrySize,
                  entry.bytes.begin());
    }
  }

  for (std::size_t i = 0; i < entries_.size(); ++i) {
    DirectoryEntry& entry = entries_[i];
    const std::uint8_t* e = entry.bytes.data();
    entry.type = e[cf::kEntryTypeOffset];
    const bool isRoot = entry.type == cf::kRootEntryType;
    if ((i == 0) != isRoot) {
      return false;
    }
    if (entry.type == cf::kEmptyEntryType) {
      continue;
    }
    if (entry.type != cf::kStorageEntryType && entry.type != cf::kStreamEntryType && !isRoot) {
      return false;
    }
    const std::uint16_t nameBytes = LoadLe16(e + cf::kEntryNameLengthOffset);
    if (nameBytes < 2 || nameBytes > cf::kEntryNameBytes || nameBytes % 2 != 0) {
      return false;
    }
    for (std::uint16_t at = 0; at + 2 < nameBytes; at += 2) {
      entry.name.push_back(static_cast<char16_t>(LoadLe16(e + cf::kEntryNameOffset + at)));
    }
    entry.left = LoadLe32(e + cf::kEntryLeftSiblingOffset);
    entry.right = LoadLe32(e + cf::kEntryRightSiblingOffset);
    entry.child = LoadLe32(e + cf::kEntryChildOffset);
    entry.start = LoadLe32(e + cf::kEntryStartSectorOffset);
    // Version 3 files keep sizes in 32 bits; the high half is left to other writers' whims.
    entry.size = LoadLe32(e + cf::kEntrySizeOffset);
    if (entry.size > cf::kMaxStreamSizeV3) {
      return false;
    }
  }
  return true;
}

bool SourceFile::CheckTree() {
  // An explicit stack and a visited flag per entry: no loop, no shared subtree, no deep recursion.
  const std::size_t count = entries_.size();
  std::vector<std::uint32_t> parent(count, cf::kNoStream);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;  // entry, its storage
  if (entries_[0].child != cf::kNoStream) {
    pending.emplace_back(entries_[0].child, 0);
  }
  std::vector<std::uint32_t> reached;
  while (!pending.empty()) {
    const auto [index, storage] = pending.back();
    pending.pop_back();
    if (index >= count || parent[index] != cf::kNoStream) {
      return false;
    }
    const DirectoryEntry& entry = entries_[index];
    if (entry.type != cf::kStorageEntryType && entry.type != cf::kStreamEntryType) {
      return false;
    }
    parent[index] = storage;
    reached.push_back(index);
    for (const std::uint32_t sibling : {entry.left, entry.right}) {
      if (sibling != cf::kNoStream) {
        pending.emplace_back(sibling, storage);
      }
    }
    if (entry.type == cf::kStorageEntryType && entry.child != cf::kNoStream) {
      pending.emplace_back(entry.child, index);
    }
  }

  // Two entries of one storage may not share a name.
  std::sort(reached.begin(), reached.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (parent[a] != parent[b]) {
      return parent[a] < parent[b];
    }
    return CompareEntryNames(entries_[a].name, entries_[b].name) < 0;
  });
  for (std::size_t i = 1; i < reached.size(); ++i) {
    const std::uint32_t a = reached[i - 1];
    const std::uint32_t b = reached[i];
    if (parent[a] == parent[b] && CompareEntryNames(entries_[a].name, entries_[b].name) == 0) {
      return false;
    }
  }
  for (const std::uint32_t index : reached) {
    if (parent[index] == 0) {
      rootChildren_.push_back(index);
    }
  }
  return true;
}

bool SourceFile::LoadMiniStream() {
  const DirectoryEntry& root = entries_[0];
  if (root.size == 0) {
    return true;
  }
  TableReader fat(descriptor_, fatSectors_.size(), [this](std::uint64_t i, std::uint32_t* sector) {
    *sector = fatSectors_[i];
    return true;
  });
  const std::uint64_t sectors = CeilDiv(root.size, cf::kSectorSize);
  if (sectors > sectorCount_ ||
      !WalkChain(fat, root.start, sectors, sectorCount_, [this](std::uint32_t sector) {
        miniStream_.Append(sector);
        return true;
      })) {
    return false;
  }
  miniSectorCount_ = CeilDiv(root.size, cf::kMiniSectorSize);

  // The mini FAT is read as far as the mini stream needs it; an end of chain before that only
  // leaves the later mini sectors without links.
  const std::uint64_t needed = CeilDiv(miniSectorCount_, cf::kEntriesPerSector);
  std::uint32_t sector = LoadLe32(header_.data() + cf::kFirstMiniFatSectorOffset);
  while (sector != kEndOfChain && miniFat_.length < needed) {
    if (sector >= sectorCount_) {
      return false;
    }
    miniFat_.Append(sector);
    if (!fat.Lookup(sector, &sector)) {
      return false;
    }
  }
  return true;
}

bool SourceFile::CheckStreams() {
  // In a sound file no two streams share a sector, so the sizes add up to no more than the file
  // holds; checked before any walk, this also bounds the work all the walks below can take.
  std::uint64_t sectors = CeilDiv(entries_[0].size, cf::kSectorSize);
  std::uint64_t miniSectors = 0;
  for (DirectoryEntry& entry : entries_) {
    if (entry.type != cf::kStreamEntryType || entry.size == 0) {
      continue;
    }
    entry.inMiniStream = entry.size < miniStreamCutoff_;
    if (entry.inMiniStream) {
      miniSectors += CeilDiv(entry.size, cf::kMiniSectorSize);
    } else {
      sectors += CeilDiv(entry.size, cf::kSectorSize);
    }
  }
  if (sectors > sectorCount_ || miniSectors > miniSectorCount_) {
    return false;
  }
  for (const DirectoryEntry& entry : entries_) {
    if (entry.type == cf::kStreamEntryType &&
        !WalkStream(entry, [](std::uint64_t) { return true; })) {
      return false;
    }
  }
  return true;
}

bool SourceFile::WalkStream(const DirectoryEntry& entry,
                            const std::function<bool(std::uint64_t offset)>& visit) const {
  if (entry.size == 0) {
    return true;
  }
  TableReader fat(descriptor_, fatSectors_.size(), [this](std::uint64_t i, std::uint32_t* sector) {
    *sector = fatSectors_[i];
    return true;
  });
  if (!entry.inMiniStream) {
    return WalkChain(fat, entry.start, CeilDiv(entry.size, cf::kSectorSize), sectorCount_,
                     [&](std::uint32_t sector) { return visit(cf::SectorOffset(sector)); });
  }
  ChainCursor miniFatCursor(miniFat_, fat, sectorCount_);
  TableReader miniFat(descriptor_, miniFat_.length,
                      [&](std::uint64_t i, std::uint32_t* sector) {
                        return miniFatCursor.SectorAt(i, sector);
                      });
  ChainCursor miniStreamCursor(miniStream_, fat, sectorCount_);
  const std::uint64_t limit =
      std::min(miniSectorCount_, miniFat_.length * std::uint64_t{cf::kEntriesPerSector});
  return WalkChain(miniFat, entry.start, CeilDiv(entry.size, cf::kMiniSectorSize), limit,
                   [&](std::uint32_t miniSector) {
                     const std::uint64_t position = std::uint64_t{miniSector} * cf::kMiniSectorSize;
                     std::uint32_t sector = 0;
                     return miniStreamCursor.SectorAt(position / cf::kSectorSize, &sector) &&
                            visit(cf::SectorOffset(sector) + position % cf::kSectorSize);
                   });
}

bool SourceFile::ReadStream(const DirectoryEntry& entry, const WindowSink& sink) const {
  const std::uint64_t unit = entry.inMiniStream ? cf::kMiniSectorSize : cf::kSectorSize;
  std::vector<std::uint8_t> window(kStreamWindow);
  std::uint64_t remaining = entry.size;
  std::uint64_t runOffset = 0;
  std::uint64_t runLength = 0;
  // Sectors that follow each other in the file are read together, up to a window.
  const auto flush = [&]() {
    const auto count = static_cast<std::size_t>(std::min(runLength, remaining));
    runLength = 0;
    if (count == 0) {
      return true;
    }
    remaining -= count;
    return ReadAt(descriptor_, runOffset, window.data(), count) && sink(window.data(), count);
  };
  const bool walked = WalkStream(entry, [&](std::uint64_t offset) {
    if (runLength > 0 && offset == runOffset + runLength && runLength + unit <= window.size()) {
      runLength += unit;
      return true;
    }
    if (!flush()) {
      return false;
    }
    runOffset = offset;
    runLength = unit;
    return true;
  });
  return walked && flush();
}

}  // namespace wexolt::platform::storage_internal
