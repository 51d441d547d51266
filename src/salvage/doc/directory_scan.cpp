// The directory scan's entry rules: which entries of a block name the streams of a Word document.

#include "salvage/doc/directory_scan.h"

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/little_endian.h"

namespace wexolt {

namespace {

using compound_file::kDirectoryEntrySize;

// An entry's name is considered only when its length field, in bytes, stays below this.
constexpr std::uint16_t kNameLengthLimit = 64;
constexpr std::size_t kNameCharacters = 32;

// An entry whose start is this leaves its name open for a later entry.
constexpr std::int32_t kOpenStart = -1;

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

// The slot of the stream the entry names, kSlotCount for an entry that names none.
std::size_t SlotOf(const std::uint8_t* entry) {
  if (platform::LoadLe16(entry + compound_file::kEntryNameLengthOffset) >= kNameLengthLimit ||
      entry[compound_file::kEntryTypeOffset] != compound_file::kStreamEntryType) {
    return kSlotCount;
  }
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (EntryNameIs(entry, kStreamNames[slot])) {
      return slot;
    }
  }
  return kSlotCount;
}

std::int32_t StartOf(const std::uint8_t* entry) {
  return platform::LoadLe32Signed(entry + compound_file::kEntryStartSectorOffset);
}

}  // namespace

StreamStarts FindStreamStarts(std::span<const std::uint8_t> block) {
  StreamStarts starts;
  starts.fill(kOpenStart);
  for (std::size_t offset = 0; offset + kDirectoryEntrySize <= block.size();
       offset += kDirectoryEntrySize) {
    const std::uint8_t* entry = block.data() + offset;
    const std::size_t slot = SlotOf(entry);
    if (slot < kSlotCount && starts[slot] == kOpenStart) {
      starts[slot] = StartOf(entry);
    }
  }
  return starts;
}

BlockStreams FindBlockStreams(std::span<const std::uint8_t> block, const StreamStarts& starts) {
  BlockStreams streams;
  std::array<bool, kSlotCount> taken{};
  for (std::size_t offset = 0; offset + kDirectoryEntrySize <= block.size();
       offset += kDirectoryEntrySize) {
    const std::uint8_t* entry = block.data() + offset;
    const std::uint8_t type = entry[compound_file::kEntryTypeOffset];
    const std::uint32_t size = platform::LoadLe32(entry + compound_file::kEntrySizeOffset);
    const bool root = type == compound_file::kRootEntryType;
    if (streams.rootStart < 0 && root) {
      streams.rootStart = StartOf(entry);
    }
    if (root || (type == compound_file::kStreamEntryType &&
                 size >= compound_file::kMiniStreamCutoff)) {
      streams.sectorStarts.push_back(StartOf(entry));
    }
    const std::size_t slot = SlotOf(entry);
    if (slot < kSlotCount && !taken[slot] && StartOf(entry) == starts[slot]) {
      taken[slot] = true;
      streams.sizes[slot] = size;
    }
  }
  return streams;
}

DirectoryBlockWindow::DirectoryBlockWindow(platform::File& file)
    : file_(file), piece_(kDirectoryBlockSize) {}

StreamStarts DirectoryBlockWindow::StartsAt(std::uint64_t offset) {
  for (std::deque<FoundEntry>& entries : found_) {
    while (!entries.empty() && entries.front().offset < offset) {
      entries.pop_front();
    }
  }
  // Entries are judged where the blocks put them: at multiples of 128 from the block's offset.
  // Should an offset go back or break that step, what was judged counts for nothing.
  const bool goesBack = offset < lastOffset_;
  lastOffset_ = offset;
  if (goesBack || judgedTo_ < offset || (judgedTo_ - offset) % kDirectoryEntrySize != 0) {
    judgedTo_ = offset;
    for (std::deque<FoundEntry>& entries : found_) {
      entries.clear();
    }
  }
  const std::uint64_t end = offset + kDirectoryBlockSize;
  if (judgedTo_ < end) {
    // Past the end of the file the block reads as zeros, which name nothing.
    const auto count = static_cast<std::size_t>(end - judgedTo_);
    file_.ReadAt(judgedTo_, piece_.data(), count);
    for (std::size_t at = 0; at + kDirectoryEntrySize <= count; at += kDirectoryEntrySize) {
      const std::uint8_t* entry = piece_.data() + at;
      const std::size_t slot = SlotOf(entry);
      if (slot < kSlotCount && StartOf(entry) != kOpenStart) {
        found_[slot].push_back({judgedTo_ + at, StartOf(entry)});
      }
    }
    judgedTo_ = end;
  }
  StreamStarts starts;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    starts[slot] = found_[slot].empty() ? kOpenStart : found_[slot].front().start;
  }
  return starts;
}

}  // namespace wexolt
