/*
 * Writes a whole compound file in one forward pass through a buffered output. PlanLayout first
 * numbers every sector: regular streams in entry order, then the mini stream, mini FAT, directory,
 * FAT and DIFAT, recording each stretch as a chain or marked run. WriteCompoundFile then writes
 * the header, the regular streams, the mini streams and the tables in exactly that placement
 * order, so each sector lands where the tables say it is. Stream bytes come from the source by
 * entry index and must match each entry's declared size.
 */
#include "platform/compound_storage/compound_storage_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/compound_storage/compound_storage_io.h"
#include "platform/little_endian.h"
#include "platform/stream_window.h"

namespace wexolt::platform::storage_internal {

namespace cf = compound_file;

namespace {

// Zero gives zero; one byte past a whole unit gives one more unit.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit; }

// Sequential output through one window-sized buffer.
class BufferedOutput {
 public:
  explicit BufferedOutput(int descriptor) : descriptor_(descriptor), buffer_(kStreamWindow) {}

  bool Write(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
      // The buffer is flushed only when full, so a partial tail stays in memory until Flush is
      // called, which WriteCompoundFile does last.
      if (used_ == buffer_.size() && !Flush()) {
        return false;
      }
      const std::size_t piece = std::min(count, buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, data, piece);
      used_ += piece;
      data += piece;
      count -= piece;
    }
    return true;
  }

  // Zeros up to the next multiple of unit.
  bool PadTo(std::uint64_t unit) {
    static constexpr std::array<std::uint8_t, cf::kSectorSize> kZeros{};
    // unit must be nonzero and no larger than a sector, the size of the zero block; e.g. at
    // position 1000 with unit 512 the rest is 488 and 24 zeros are written.
    const std::uint64_t rest = Position() % unit;
    return rest == 0 || Write(kZeros.data(), static_cast<std::size_t>(unit - rest));
  }

  bool Flush() {
    // Writes go to explicit offsets counted from zero, so the output starts at offset 0 of the
    // descriptor whatever its file position.
    if (used_ > 0 && !WriteAt(descriptor_, flushed_, buffer_.data(), used_)) {
      return false;
    }
    flushed_ += used_;
    used_ = 0;
    return true;
  }

  std::uint64_t Position() const { return flushed_ + used_; }

 private:
  int descriptor_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

// A stretch of table entries: a chain of consecutive sectors (each linking to the next, the last
// ending the chain), or sectors that all carry one mark.
struct Run {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  // A zero mark means a chain, so every mark used must be nonzero.
  std::uint32_t mark = 0;  // 0 for a chain
};

// The values of a table (the FAT or the mini FAT) made of runs in ascending order, written one
// sector at a time; entries after the last run are free.
bool WriteTable(BufferedOutput& out, const std::vector<Run>& runs, std::uint64_t sectors) {
  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  std::size_t run = 0;
  // Runs must be ascending and not overlap. A chain run {start 3, count 2} gives index 3 the value
  // 4 and index 4 the end-of-chain mark; a sector's bytes go out once its last slot is filled, so
  // the table always covers whole sectors.
  for (std::uint64_t index = 0; index < sectors * cf::kEntriesPerSector; ++index) {
    while (run < runs.size() && index >= runs[run].start + runs[run].count) {
      ++run;
    }
    std::uint32_t value = kFreeSector;
    if (run < runs.size() && index >= runs[run].start) {
      const Run& current = runs[run];
      if (current.mark != 0) {
        value = current.mark;
      } else {
        value = index + 1 == current.start + current.count ? kEndOfChain
                                                            : static_cast<std::uint32_t>(index + 1);
      }
    }
    const std::size_t slot = index % cf::kEntriesPerSector;
    StoreLe32(bytes.data() + 4 * slot, value);
    if (slot + 1 == cf::kEntriesPerSector && !out.Write(bytes.data(), bytes.size())) {
      return false;
    }
  }
  return true;
}

// Where everything of the new file goes.
struct Layout {
  // Stays kEndOfChain for storages, the root and empty streams, which get no sectors.
  std::vector<std::uint64_t> starts;  // per entry: first sector or mini sector
  std::vector<Run> fatRuns;
  std::vector<Run> miniFatRuns;
  std::uint64_t miniSectors = 0;
  std::uint64_t miniStreamStart = 0;
  std::uint64_t miniFatStart = 0;
  std::uint64_t miniFatSectors = 0;
  std::uint64_t directoryStart = 0;
  std::uint64_t directorySectors = 0;
  std::uint64_t fatStart = 0;
  std::uint64_t fatSectors = 0;
  std::uint64_t difatStart = 0;
  std::uint64_t difatSectors = 0;
};

// A zero-size stream counts as neither mini nor regular, so it gets no sectors and no table
// entries.
bool IsMiniStream(const EntryToWrite& entry) {
  return entry.type == cf::kStreamEntryType && entry.size > 0 &&
         entry.size < cf::kMiniStreamCutoff;
}

bool IsRegularStream(const EntryToWrite& entry) {
  return entry.type == cf::kStreamEntryType && entry.size >= cf::kMiniStreamCutoff;
}

// The header lists the first kHeaderDifatCount FAT sectors; only the rest need DIFAT sectors.
std::uint64_t DifatSectorsFor(std::uint64_t fatSectors) {
  return fatSectors <= cf::kHeaderDifatCount
             ? 0
             : CeilDiv(fatSectors - cf::kHeaderDifatCount, cf::kFatSectorsPerDifatSector);
}

bool PlanLayout(const std::vector<EntryToWrite>& entries, Layout* layout) {
  layout->starts.assign(entries.size(), kEndOfChain);
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (IsRegularStream(entries[i])) {
      const std::uint64_t count = CeilDiv(entries[i].size, cf::kSectorSize);
      layout->starts[i] = next;
      layout->fatRuns.push_back({next, count, 0});
      next += count;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (IsMiniStream(entries[i])) {
      const std::uint64_t count = CeilDiv(entries[i].size, cf::kMiniSectorSize);
      layout->starts[i] = layout->miniSectors;
      layout->miniFatRuns.push_back({layout->miniSectors, count, 0});
      layout->miniSectors += count;
    }
  }
  // Sets start even for a count of zero, but adds a run only when there are sectors to describe.
  const auto place = [&](std::uint64_t count, std::uint32_t mark, std::uint64_t* start) {
    *start = next;
    if (count > 0) {
      layout->fatRuns.push_back({next, count, mark});
    }
    next += count;
  };
  // The mini stream is one chain of regular sectors big enough for all mini sectors, rounded up to
  // whole sectors.
  place(CeilDiv(layout->miniSectors * cf::kMiniSectorSize, cf::kSectorSize), 0,
        &layout->miniStreamStart);
  layout->miniFatSectors = CeilDiv(layout->miniSectors, cf::kEntriesPerSector);
  place(layout->miniFatSectors, 0, &layout->miniFatStart);
  layout->directorySectors = CeilDiv(entries.size(), cf::kEntriesPerDirectorySector);
  place(layout->directorySectors, 0, &layout->directoryStart);

  // The FAT must also describe its own sectors and the DIFAT's: the least count that does.
  std::uint64_t fat = CeilDiv(next, cf::kEntriesPerSector - 1);
  // Adding a FAT sector can add a DIFAT sector, so the count grows until its entries cover every
  // other sector plus the FAT and DIFAT themselves. With E entries per sector and next = E, the
  // start is 2, and 2E covers E + 2, so the loop stops there.
  while (fat * cf::kEntriesPerSector < next + fat + DifatSectorsFor(fat)) {
    ++fat;
  }
  layout->fatSectors = fat;
  layout->difatSectors = DifatSectorsFor(fat);
  place(layout->fatSectors, kFatSectorMark, &layout->fatStart);
  place(layout->difatSectors, kDifatSectorMark, &layout->difatStart);
  // The last sector number must stay below the marks.
  return next <= std::uint64_t{cf::kMaxRegularSector} + 1;
}

// Truncates to 32 bits; PlanLayout's final check keeps every planned sector number within that
// range.
std::uint32_t Sector(std::uint64_t value) { return static_cast<std::uint32_t>(value); }

bool WriteHeader(BufferedOutput& out, const Layout& layout) {
  std::array<std::uint8_t, cf::kHeaderSize> h{};
  std::copy(cf::kSignature.begin(), cf::kSignature.end(), h.begin() + cf::kSignatureOffset);
  StoreLe16(h.data() + cf::kMinorVersionOffset, cf::kMinorVersion);
  StoreLe16(h.data() + cf::kMajorVersionOffset, cf::kMajorVersion3);
  StoreLe16(h.data() + cf::kByteOrderOffset, cf::kByteOrderMark);
  StoreLe16(h.data() + cf::kSectorShiftOffset, cf::kSectorShift);
  StoreLe16(h.data() + cf::kMiniSectorShiftOffset, cf::kMiniSectorShift);
  StoreLe32(h.data() + cf::kFatSectorCountOffset, Sector(layout.fatSectors));
  StoreLe32(h.data() + cf::kFirstDirectorySectorOffset, Sector(layout.directoryStart));
  StoreLe32(h.data() + cf::kMiniStreamCutoffOffset, cf::kMiniStreamCutoff);
  // An empty mini FAT or DIFAT is named by the end-of-chain mark rather than by a sector number.
  const bool hasMiniFat = layout.miniFatSectors > 0;
  StoreLe32(h.data() + cf::kFirstMiniFatSectorOffset,
            hasMiniFat ? Sector(layout.miniFatStart) : kEndOfChain);
  StoreLe32(h.data() + cf::kMiniFatSectorCountOffset, Sector(layout.miniFatSectors));
  StoreLe32(h.data() + cf::kFirstDifatSectorOffset,
            layout.difatSectors > 0 ? Sector(layout.difatStart) : kEndOfChain);
  StoreLe32(h.data() + cf::kDifatSectorCountOffset, Sector(layout.difatSectors));
  // The header lists the first FAT sectors, which lie consecutively from fatStart; later slots
  // stay free.
  for (std::uint32_t i = 0; i < cf::kHeaderDifatCount; ++i) {
    StoreLe32(h.data() + cf::kHeaderDifatOffset + 4 * i,
              i < layout.fatSectors ? Sector(layout.fatStart + i) : kFreeSector);
  }
  return out.Write(h.data(), h.size());
}

// Copies one stream and checks that it delivered exactly its size.
bool WriteStream(BufferedOutput& out, const StreamSource& source, std::uint32_t index,
                 std::uint64_t size, std::uint64_t unit) {
  // Bytes are counted before they are written, so a source that delivers more than size fails on
  // the window that overshoots, and one that delivers less fails the final comparison. Padding to
  // unit makes the next stream start at the sector or mini sector PlanLayout gave it.
  std::uint64_t written = 0;
  const bool read = source(index, [&](const std::uint8_t* data, std::size_t count) {
    written += count;
    return written <= size && out.Write(data, count);
  });
  return read && written == size && out.PadTo(unit);
}

bool WriteDirectory(BufferedOutput& out, const std::vector<EntryToWrite>& entries,
                    const Layout& layout) {
  // Only whole directory sectors are written; slots past the last entry take the unused-slot form.
  const std::uint64_t slots = layout.directorySectors * cf::kEntriesPerDirectorySector;
  for (std::uint64_t i = 0; i < slots; ++i) {
    std::array<std::uint8_t, cf::kDirectoryEntrySize> e{};
    const EntryToWrite* entry = i < entries.size() ? &entries[i] : nullptr;
    if (entry == nullptr || entry->type == cf::kEmptyEntryType) {
      // An unused slot: all zeros but for links that name no entry.
      StoreLe32(e.data() + cf::kEntryLeftSiblingOffset, cf::kNoStream);
      StoreLe32(e.data() + cf::kEntryRightSiblingOffset, cf::kNoStream);
      StoreLe32(e.data() + cf::kEntryChildOffset, cf::kNoStream);
    } else {
      // The entry's own bytes supply the name, links and remaining fields; only location and size
      // are replaced, and siblings for the root or the child for a stream are cleared. Storages
      // get start 0 and size 0.
      e = entry->bytes;
      std::uint32_t start = 0;
      std::uint64_t size = 0;
      if (entry->type == cf::kRootEntryType) {
        size = layout.miniSectors * cf::kMiniSectorSize;
        start = size > 0 ? Sector(layout.miniStreamStart) : kEndOfChain;
        StoreLe32(e.data() + cf::kEntryLeftSiblingOffset, cf::kNoStream);
        StoreLe32(e.data() + cf::kEntryRightSiblingOffset, cf::kNoStream);
      } else if (entry->type == cf::kStreamEntryType) {
        size = entry->size;
        start = Sector(layout.starts[i]);
        StoreLe32(e.data() + cf::kEntryChildOffset, cf::kNoStream);
      }
      StoreLe32(e.data() + cf::kEntryStartSectorOffset, start);
      // Only the low 32 bits of the size are stored, and the high half is zeroed, as version 3
      // files keep sizes in 32 bits.
      StoreLe32(e.data() + cf::kEntrySizeOffset, static_cast<std::uint32_t>(size));
      StoreLe32(e.data() + cf::kEntrySizeOffset + 4, 0);
    }
    if (!out.Write(e.data(), e.size())) {
      return false;
    }
  }
  return true;
}

bool WriteDifat(BufferedOutput& out, const Layout& layout) {
  std::array<std::uint8_t, cf::kSectorSize> bytes{};
  for (std::uint64_t d = 0; d < layout.difatSectors; ++d) {
    // Each DIFAT sector continues the list of FAT sector numbers where the header's list ends; the
    // slot at kNextDifatIndex links to the next DIFAT sector, and the last one ends the chain.
    for (std::uint32_t slot = 0; slot < cf::kFatSectorsPerDifatSector; ++slot) {
      const std::uint64_t fat =
          cf::kHeaderDifatCount + d * cf::kFatSectorsPerDifatSector + slot;
      StoreLe32(bytes.data() + 4 * slot,
                fat < layout.fatSectors ? Sector(layout.fatStart + fat) : kFreeSector);
    }
    StoreLe32(bytes.data() + 4 * cf::kNextDifatIndex,
              d + 1 < layout.difatSectors ? Sector(layout.difatStart + d + 1) : kEndOfChain);
    if (!out.Write(bytes.data(), bytes.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteCompoundFile(int descriptor, const std::vector<EntryToWrite>& entries,
                       const StreamSource& source) {
  Layout layout;
  // The first entry must be the root, since its directory slot describes the mini stream.
  if (entries.empty() || entries[0].type != cf::kRootEntryType || !PlanLayout(entries, &layout)) {
    return false;
  }
  BufferedOutput out(descriptor);
  if (!WriteHeader(out, layout)) {
    return false;
  }
  // Same entry order as PlanLayout used for starts, so each stream's bytes fall at its planned
  // sector.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (IsRegularStream(entries[i]) &&
        !WriteStream(out, source, static_cast<std::uint32_t>(i), entries[i].size,
                     cf::kSectorSize)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (IsMiniStream(entries[i]) &&
        !WriteStream(out, source, static_cast<std::uint32_t>(i), entries[i].size,
                     cf::kMiniSectorSize)) {
      return false;
    }
  }
  // The padding closes the mini stream on a sector boundary, after which the tables follow in
  // their placement order; on any failure the descriptor holds only partial output.
  return out.PadTo(cf::kSectorSize) && WriteTable(out, layout.miniFatRuns, layout.miniFatSectors) &&
         WriteDirectory(out, entries, layout) &&
         WriteTable(out, layout.fatRuns, layout.fatSectors) && WriteDifat(out, layout) &&
         out.Flush();
}

}  // namespace wexolt::platform::storage_internal
