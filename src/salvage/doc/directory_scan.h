#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "salvage/doc/doc_repair.h"

namespace wexolt {

// The streams a directory block is searched for, in the order of their slots in StreamStarts.
enum StreamSlot : std::size_t { kDataSlot, kTable1Slot, kTable0Slot, kWordDocumentSlot, kSlotCount };
inline constexpr std::array<std::string_view, kSlotCount> kStreamNames = {"Data", "1Table",
                                                                          "0Table", "WordDocument"};

// The first start sector of each stream name among the block's stream entries, -1 for a name not
// found; an entry that starts at -1 leaves its name open for a later entry. Only the entry's name
// (up to its first NUL, when its length field is below 64), type and start count.
StreamStarts FindStreamStarts(std::span<const std::uint8_t> block);

// What the block declares of its streams: the start sector of its first root entry (the mini
// stream), per slot the size of the entry that gave its start, and the starts of its root entries
// and of its streams too large for the mini stream. A stream below the mini-stream cut-off is
// stored in the mini stream: its start counts 64-byte sectors of the mini stream, not sectors of
// the file.
BlockStreams FindBlockStreams(std::span<const std::uint8_t> block, const StreamStarts& starts);

// A directory block is read in one piece of 512 entries. No scan looks further.
inline constexpr std::size_t kDirectoryBlockSize = 512 * compound_file::kDirectoryEntrySize;

// The stream starts of directory blocks at increasing offsets of one file, each exactly what
// FindStreamStarts gives for the block read there, with every entry of the file read and judged
// once however much the blocks overlap.
class DirectoryBlockWindow {
 public:
  explicit DirectoryBlockWindow(platform::File& file);

  // The starts of the block at offset; offsets must not decrease from one call to the next.
  StreamStarts StartsAt(std::uint64_t offset);

 private:
  struct FoundEntry {
    std::uint64_t offset;
    std::int32_t start;
  };

  platform::File& file_;
  std::uint64_t lastOffset_ = 0;
  // Entries below this offset have been judged.
  std::uint64_t judgedTo_ = 0;
  // Per slot, the entries that would fill it, in file order, from the current block on.
  std::array<std::deque<FoundEntry>, kSlotCount> found_;
  std::vector<std::uint8_t> piece_;
};

}  // namespace wexolt
