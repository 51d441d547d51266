/*
 * Serves a picture's framed bytes from memory or from a file through a page cache, charging each
 * byte looked at and each page read to an optional work cap. At and FindAny reach the source
 * through SourceByte, which tries the page used last before it searches the pages and evicts the
 * least recently used one. FindAny keeps its last search, so that frames which overlap can resume
 * it.
 */
#include "platform/image/picture_bytes.h"

#include <algorithm>

namespace wexolt::platform {

namespace {

// A page read costs about as much as looking at this many bytes.
constexpr std::uint64_t kPageReadWork = 256;

bool Contains(const std::vector<std::uint8_t>& set, std::uint8_t byte) {
  return std::find(set.begin(), set.end(), byte) != set.end();
}

}  // namespace

// Only a file source has pages; a memory source never reaches them, because SourceByte answers
// from memory first.
PictureBytes::PictureBytes(File& file)
    : file_(&file), sourceLength_(file.Length()), frameLength_(sourceLength_), pages_(kPageCount) {}

PictureBytes::PictureBytes(std::span<const std::uint8_t> bytes)
    : memory_(bytes), sourceLength_(bytes.size()), frameLength_(sourceLength_) {}

void PictureBytes::SetFrame(std::uint64_t start, std::uint64_t length) {
  // Start 100 and length 50 on a 120-byte source frame bytes 100 to 119, a length of 20.
  frameStart_ = std::min(start, sourceLength_);
  frameLength_ = std::min(length, sourceLength_ - frameStart_);
}

bool PictureBytes::Spend(std::uint64_t amount) {
  if (work_ >= workCap_) {
    return false;
  }
  // The call that reaches the cap still succeeds, and work_ stops at the cap rather than passing
  // it.
  work_ += std::min(amount, workCap_ - work_);
  return true;
}

std::optional<std::uint8_t> PictureBytes::SourceByte(std::uint64_t position) {
  if (position >= sourceLength_) {
    return std::nullopt;
  }
  if (file_ == nullptr) {
    return memory_[position];
  }
  const std::uint64_t index = position / kPageSize;
  // The page used last is served without a search and without a new use stamp.
  if (pages_[lastPage_].index == index) {
    const Page& last = pages_[lastPage_];
    const std::size_t within = static_cast<std::size_t>(position % kPageSize);
    return within < last.length ? std::optional<std::uint8_t>(last.bytes[within]) : std::nullopt;
  }
  auto page = std::find_if(pages_.begin(), pages_.end(),
                           [index](const Page& kept) { return kept.index == index; });
  if (page == pages_.end()) {
    if (!Spend(kPageReadWork)) {
      return std::nullopt;
    }
    // Pages never used have lastUse 0, so they are filled first.
    page = std::min_element(pages_.begin(), pages_.end(),
                            [](const Page& a, const Page& b) { return a.lastUse < b.lastUse; });
    page->index = index;
    page->length = file_->ReadAt(index * kPageSize, page->bytes.data(), kPageSize);
  }
  page->lastUse = ++uses_;
  lastPage_ = static_cast<std::size_t>(page - pages_.begin());
  const std::size_t within = static_cast<std::size_t>(position % kPageSize);
  // A short read at the file's end leaves the page shorter than kPageSize, and offsets beyond it
  // give nothing.
  if (within >= page->length) {
    return std::nullopt;
  }
  return page->bytes[within];
}

std::optional<std::uint8_t> PictureBytes::At(std::uint64_t offset) {
  if (offset >= frameLength_ || !Spend(1)) {
    return std::nullopt;
  }
  return SourceByte(frameStart_ + offset);
}

std::optional<std::uint32_t> PictureBytes::Field(std::uint64_t offset, std::size_t size,
                                                 bool bigEndian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::optional<std::uint8_t> byte = At(offset + i);
    if (!byte) {
      return std::nullopt;
    }
    // Bytes 12 34 give 0x1234 as Be16 and 0x3412 as Le16.
    const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    value |= static_cast<std::uint32_t>(*byte) << shift;
  }
  return value;
}

bool PictureBytes::Matches(std::uint64_t offset, std::span<const std::uint8_t> expected) {
  for (const std::uint8_t byte : expected) {
    if (At(offset++) != byte) {
      return false;
    }
  }
  return true;
}

std::optional<std::uint64_t> PictureBytes::FindAny(std::uint64_t from,
                                                   std::initializer_list<std::uint8_t> wanted) {
  if (from >= frameLength_) {
    return std::nullopt;
  }
  const std::uint64_t start = frameStart_ + from;
  const std::uint64_t end = frameStart_ + frameLength_;
  std::uint64_t position = start;
  const bool sameSearch =
      std::equal(wanted.begin(), wanted.end(), searchWanted_.begin(), searchWanted_.end());
  // A search for the same bytes from inside the span already scanned does not rescan it. A hit at
  // searchTo_ is answered at once, or nothing if it lies past this frame's end; without a hit, the
  // scan resumes at searchTo_.
  if (sameSearch && start >= searchFrom_ && start <= searchTo_) {
    if (searchHit_) {
      return searchTo_ < end ? std::optional<std::uint64_t>(searchTo_ - frameStart_) : std::nullopt;
    }
    position = searchTo_;
  } else {
    searchWanted_.assign(wanted.begin(), wanted.end());
    searchFrom_ = start;
  }
  for (; position < end; ++position) {
    const std::optional<std::uint8_t> byte = Spend(1) ? SourceByte(position) : std::nullopt;
    if (!byte) {
      break;
    }
    if (Contains(searchWanted_, *byte)) {
      searchTo_ = position;
      searchHit_ = true;
      return position - frameStart_;
    }
  }
  // The scanned span now ends where the scan stopped: at the frame's end, at a failed read, or at
  // the cap.
  searchTo_ = std::max(position, start);
  searchHit_ = false;
  return std::nullopt;
}

}  // namespace wexolt::platform
