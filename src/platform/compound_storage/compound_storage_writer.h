#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/compound_storage/compound_storage_source.h"

namespace wexolt::platform::storage_internal {

// One directory entry as it goes into a new file: its bytes with the tree links already set,
// and, for a stream, its size. The writer fills in where the data lies.
struct EntryToWrite {
  std::array<std::uint8_t, compound_file::kDirectoryEntrySize> bytes{};
  std::uint8_t type = compound_file::kEmptyEntryType;
  std::uint64_t size = 0;
};

// Hands the bytes of the stream at an entry number to the sink, window by window.
using StreamSource = std::function<bool(std::uint32_t entry, const WindowSink& sink)>;

// Writes a whole version 3 compound file from offset 0 of an empty file: the header, each stream
// in sectors of its own (one run per stream), the mini stream with the streams below the
// cut-off, the mini FAT, the directory (entry numbers kept, padded to whole sectors), then the
// FAT and the DIFAT, generated from the runs so that no whole table is held in memory. False
// when a read or a write fails, a stream does not deliver its size, or the file would need more
// sectors than the format can number.
bool WriteCompoundFile(int descriptor, const std::vector<EntryToWrite>& entries,
                       const StreamSource& source);

}  // namespace wexolt::platform::storage_internal
