#pragma once

#include <cstdint>

#include "platform/file.h"

namespace wexolt {

// What writing an entry's data gave.
struct EntryDataOutcome {
  std::uint64_t produced = 0;  // bytes written to the target
  bool written = true;         // false when a write failed; what was written before it stays
};

// Writes an entry's data to the target, reading at most `count` bytes of the source from
// `offset` in 64 KiB windows, fewer when the source ends first, and producing at most `limit`
// bytes: stored data is copied, deflated data (raw, without a zlib header) inflated as far as it
// goes. Damaged deflate data, or data that ends before its stream does, ends the output after
// the last byte inflated before it; that is no failure.
EntryDataOutcome WriteEntryData(platform::File& source, std::uint64_t offset, std::uint64_t count,
                                bool deflated, std::uint64_t limit, platform::File& target);

}  // namespace wexolt
