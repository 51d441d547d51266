/*
 * Finds the first data descriptor signature after a position in the source, reusing one earlier
 * search so repeated queries need not rescan. The finder keeps the lowest position searched from
 * and the first hit found from there, or the file's length for none. A query inside that stretch
 * answers from them, one before it scans only the gap up to the old start, and any other query
 * scans to the end. Reset drops the kept result so the next query searches afresh.
 */
#include "salvage/docx/descriptor_finder.h"

#include <algorithm>
#include <cstring>

#include "salvage/docx/zip_record_layout.h"

namespace wexolt {

namespace {

constexpr std::uint64_t kWindow = platform::kStreamWindow;
constexpr std::size_t kSignatureSize = zip_layout::kDataDescriptorSignature.size();

}  // namespace

void DescriptorFinder::Reset() { known_ = false; }

std::optional<std::uint64_t> DescriptorFinder::FirstAfter(platform::File& source,
                                                          std::uint64_t position) {
  const std::uint64_t length = source.Length();
  if (position >= length) {
    return std::nullopt;
  }
  const std::uint64_t from = position + 1;
  // Searched from 100 with a hit at 5000, a query from 2000 returns 5000 again; a query from 6000
  // lies past found_ and takes the full search.
  if (known_ && from >= searchedFrom_ && from <= found_) {
    // Inside the stretch already searched.
  } else if (known_ && from < searchedFrom_) {
    // A hit in the gap comes before the kept one; without one, Search returns searchedFrom_ and
    // the kept hit stays.
    const std::uint64_t earlier = Search(source, from, searchedFrom_);
    found_ = earlier < searchedFrom_ ? earlier : found_;
    searchedFrom_ = from;
  } else {
    found_ = Search(source, from, length);
    searchedFrom_ = from;
    known_ = true;
  }
  // found_ equal to the length means no signature.
  return found_ < length ? std::optional<std::uint64_t>(found_) : std::nullopt;
}

std::uint64_t DescriptorFinder::Search(platform::File& source, std::uint64_t from,
                                       std::uint64_t to) {
  const std::uint64_t length = source.Length();
  // Windows start at multiples of kWindow, so the first one may begin before from; first skips
  // those bytes.
  for (std::uint64_t start = from / kWindow * kWindow; start < to; start += kWindow) {
    const auto windowLength = static_cast<std::size_t>(std::min(kWindow, length - start));
    // Too short to hold a signature; only the file's last window can be this short.
    if (windowLength <= kSignatureSize) {
      break;
    }
    // Positions from `first` while position + 4 < the window's length, and below `to`.
    const std::size_t first = static_cast<std::size_t>(std::max(from, start) - start);
    const std::size_t last = static_cast<std::size_t>(
        std::min<std::uint64_t>(windowLength - kSignatureSize, to - start));
    if (first >= last) {
      continue;
    }
    // Covers a whole signature starting at last - 1, the final candidate position.
    const std::size_t wanted = last + kSignatureSize - 1;
    // Zeros of a hole hold no signature.
    if (source.WithinHole(start, wanted)) {
      continue;
    }
    if (source.ReadAt(start, window_.data(), wanted) != wanted) {
      // A failed read finds nothing there, as in the scan.
      continue;
    }
    const void* hit =
        memmem(window_.data() + first, wanted - first,
               zip_layout::kDataDescriptorSignature.data(), kSignatureSize);
    if (hit != nullptr) {
      return start + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) -
                                                window_.data());
    }
  }
  // to means no signature starts in the range searched.
  return to;
}

}  // namespace wexolt
