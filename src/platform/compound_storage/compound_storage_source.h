#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"

namespace wexolt::platform::storage_internal {

inline constexpr std::uint32_t kEndOfChain = static_cast<std::uint32_t>(compound_file::kEndOfChain);
inline constexpr std::uint32_t kFreeSector = static_cast<std::uint32_t>(compound_file::kFreeSector);
inline constexpr std::uint32_t kFatSectorMark =
    static_cast<std::uint32_t>(compound_file::kFatSectorMark);
inline constexpr std::uint32_t kDifatSectorMark =
    static_cast<std::uint32_t>(compound_file::kDifatSectorMark);

// The directory is held in memory; a file with more entries than this is refused.
inline constexpr std::uint32_t kMaxDirectoryEntries = 65536;

// One directory entry as read, with the fields the storage works with decoded.
struct DirectoryEntry {
  std::array<std::uint8_t, compound_file::kDirectoryEntrySize> bytes{};
  std::uint8_t type = compound_file::kEmptyEntryType;
  std::u16string name;
  std::uint32_t left = compound_file::kNoStream;
  std::uint32_t right = compound_file::kNoStream;
  std::uint32_t child = compound_file::kNoStream;
  // Where a stream's bytes lie: its first sector, or first mini sector, and its size.
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
  bool inMiniStream = false;
};

// Receives a stream's bytes window by window; returning false stops the walk.
using WindowSink = std::function<bool(const std::uint8_t* data, std::size_t count)>;

// A chain whose sectors are looked up by position (the mini stream, the mini FAT): one
// checkpoint every kChainCheckpointSpacing sectors, so that the chain is neither held whole nor
// walked from its start at each look-up.
inline constexpr std::uint64_t kChainCheckpointSpacing = 64;

struct ChainIndex {
  void Append(std::uint32_t sector) {
    if (length % kChainCheckpointSpacing == 0) {
      checkpoints.push_back(sector);
    }
    ++length;
  }

  std::vector<std::uint32_t> checkpoints;
  std::uint64_t length = 0;
};

// The tables of a compound file opened for reading, and walks over its stream chains. Every
// link read from the file is checked: against the file's length, against the table it indexes,
// and by a step count that the declared sizes fix, so that no input can make a walk run away.
class SourceFile {
 public:
  // Reads the tables through an open descriptor, which stays the caller's; false when the file
  // is not a compound file this module can read. Every stream chain is walked once here.
  bool Load(int descriptor);

  const std::vector<DirectoryEntry>& Entries() const { return entries_; }
  // The entries directly under the root storage, in no particular order.
  const std::vector<std::uint32_t>& RootChildren() const { return rootChildren_; }

  // Hands the bytes of a stream entry to the sink in windows of at most kStreamWindow; false when
  // a read fails, a link has changed into one that leads astray, or the sink stops.
  bool ReadStream(const DirectoryEntry& entry, const WindowSink& sink) const;

 private:
  bool LoadHeader();
  bool LoadFatSectors();
  bool LoadDirectory();
  bool CheckTree();
  bool LoadMiniStream();
  bool CheckStreams();
  // Walks a stream's chain, handing each sector's (or mini sector's) file offset to visit.
  bool WalkStream(const DirectoryEntry& entry,
                  const std::function<bool(std::uint64_t offset)>& visit) const;

  int descriptor_ = -1;
  std::uint64_t fileLength_ = 0;
  std::uint64_t sectorCount_ = 0;
  std::array<std::uint8_t, compound_file::kHeaderSize> header_{};
  std::uint32_t miniStreamCutoff_ = compound_file::kMiniStreamCutoff;
  std::vector<std::uint32_t> fatSectors_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::uint32_t> rootChildren_;
  ChainIndex miniStream_;
  std::uint64_t miniSectorCount_ = 0;
  ChainIndex miniFat_;
};

}  // namespace wexolt::platform::storage_internal
