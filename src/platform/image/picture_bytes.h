#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.h"

namespace wexolt::platform {

// Random access to the bytes of one picture that starts somewhere in a file or in memory: its
// frame. The file is read in small pages that are kept from one frame to the next, so that a
// scan which looks at many overlapping frames reads each part of the file about once.
//
// Every byte looked at, and every page read, is counted as work; a caller may cap the work, and
// once the cap is reached no byte is given any more.
class PictureBytes {
 public:
  explicit PictureBytes(File& file);
  explicit PictureBytes(std::span<const std::uint8_t> bytes);

  // Frames the picture that starts at the offset and runs at most the length, both clipped to
  // the source. A new source starts with its whole length framed.
  void SetFrame(std::uint64_t start, std::uint64_t length);
  std::uint64_t FrameLength() const { return frameLength_; }

  // The byte at the offset in the frame; nothing past the frame's end, when a read fails or
  // once the cap on work is reached.
  std::optional<std::uint8_t> At(std::uint64_t offset);

  // An unsigned field of 1 to 4 bytes at the offset, in the given byte order.
  std::optional<std::uint32_t> Field(std::uint64_t offset, std::size_t size, bool bigEndian);
  std::optional<std::uint32_t> Le16(std::uint64_t offset) { return Field(offset, 2, false); }
  std::optional<std::uint32_t> Le32(std::uint64_t offset) { return Field(offset, 4, false); }
  std::optional<std::uint32_t> Be16(std::uint64_t offset) { return Field(offset, 2, true); }
  std::optional<std::uint32_t> Be32(std::uint64_t offset) { return Field(offset, 4, true); }

  // Whether the bytes from the offset on are these.
  bool Matches(std::uint64_t offset, std::span<const std::uint8_t> expected);
  bool Matches(std::uint64_t offset, std::initializer_list<std::uint8_t> expected) {
    return Matches(offset, std::span<const std::uint8_t>(expected.begin(), expected.size()));
  }

  // The first offset at or after the given one that holds one of the bytes; nothing when none
  // does before the frame's end. What a search found is kept, so that searches for the same
  // bytes from frames that overlap look at each byte of the source once.
  std::optional<std::uint64_t> FindAny(std::uint64_t from,
                                       std::initializer_list<std::uint8_t> wanted);

  // Gives no byte once this much work was done in all; no cap at first.
  void CapWork(std::uint64_t cap) { workCap_ = cap; }
  bool WorkCapReached() const { return work_ >= workCap_; }
  std::uint64_t Work() const { return work_; }

 private:
  static constexpr std::size_t kPageSize = 4096;
  static constexpr std::size_t kPageCount = 16;
  static constexpr std::uint64_t kNoPage = UINT64_MAX;

  struct Page {
    std::uint64_t index = kNoPage;
    std::uint64_t lastUse = 0;
    std::size_t length = 0;
    std::array<std::uint8_t, kPageSize> bytes{};
  };

  // The byte at an offset of the source; nothing past its end.
  std::optional<std::uint8_t> SourceByte(std::uint64_t position);
  bool Spend(std::uint64_t amount);

  File* file_ = nullptr;
  std::span<const std::uint8_t> memory_;
  std::uint64_t sourceLength_ = 0;
  std::uint64_t frameStart_ = 0;
  std::uint64_t frameLength_ = 0;
  // The pages kept; the one used longest ago gives way to a new one.
  std::vector<Page> pages_;
  std::uint64_t uses_ = 0;
  std::size_t lastPage_ = 0;

  // The last search: none of its bytes stands in [searchFrom_, searchTo_) of the source, and
  // searchHit_ tells whether one stands at searchTo_.
  std::vector<std::uint8_t> searchWanted_;
  std::uint64_t searchFrom_ = 0;
  std::uint64_t searchTo_ = 0;
  bool searchHit_ = false;

  std::uint64_t work_ = 0;
  std::uint64_t workCap_ = UINT64_MAX;
};

}  // namespace wexolt::platform
