#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/stream_window.h"

namespace wexolt {

// Finds the first data-descriptor signature behind a position of a package, as the scan of the
// package in stream windows would record it: each window is searched by itself, so a signature
// that starts in a window's last four bytes is not seen. Nothing is kept per signature: the
// answer of the last question is remembered, together with the stretch known to hold no other,
// and as the entries are asked about in file order each byte is searched about once.
class DescriptorFinder {
 public:
  // Forgets what was found, for a new source.
  void Reset();

  // The offset of the first signature that starts after the position; none when there is none
  // before the end of the source.
  std::optional<std::uint64_t> FirstAfter(platform::File& source, std::uint64_t position);

 private:
  // The first signature in [from, to) of the source; `to` when there is none.
  std::uint64_t Search(platform::File& source, std::uint64_t from, std::uint64_t to);

  // No signature starts in [searchedFrom_, found_); found_ holds one, or is the source's length.
  bool known_ = false;
  std::uint64_t searchedFrom_ = 0;
  std::uint64_t found_ = 0;
  std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(platform::kStreamWindow);
};

}  // namespace wexolt
