#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "platform/stream_window.h"

namespace wexolt {

// What writing an entry's data gave.
struct EntryDataOutcome {
  std::uint64_t produced = 0;  // bytes written to the target
  // False when a write failed, what was written before it staying, or when deflated data could
  // not be inflated at all for want of an inflate stream.
  bool written = true;
  // True when a write failed, which leaves the target cut short.
  bool writeFailed = false;
};

// Writes the data of entry after entry, keeping its windows and its inflate stream from one to
// the next: a package of many small entries would otherwise allocate and clear some 200 KiB for
// each of them.
class EntryDataWriter {
 public:
  EntryDataWriter();
  ~EntryDataWriter();
  EntryDataWriter(const EntryDataWriter&) = delete;
  EntryDataWriter& operator=(const EntryDataWriter&) = delete;

  // Writes an entry's data to the target, reading at most `count` bytes of the source from
  // `offset` in stream windows, fewer when the source ends first, and producing at most `limit`
  // bytes: stored data is copied, deflated data (raw, without a zlib header) inflated as far as it
  // goes. Damaged deflate data, or data that ends before its stream does, ends the output after
  // the last byte inflated before it; that is no failure.
  EntryDataOutcome Write(platform::File& source, std::uint64_t offset, std::uint64_t count,
                         bool deflated, std::uint64_t limit, platform::File& target);

 private:
  EntryDataOutcome CopyStored(std::uint64_t limit, platform::File& target);
  EntryDataOutcome InflateRaw(std::uint64_t limit, platform::File& target);
  // The next window of the data; empty once the data or the source has ended.
  std::size_t NextWindow();

  platform::File* source_ = nullptr;
  std::uint64_t offset_ = 0;
  std::uint64_t left_ = 0;
  std::vector<std::uint8_t> input_ = std::vector<std::uint8_t>(platform::kStreamWindow);
  std::vector<std::uint8_t> output_ = std::vector<std::uint8_t>(platform::kStreamWindow);
  z_stream stream_{};
  bool inflaterReady_ = false;
};

}  // namespace wexolt
