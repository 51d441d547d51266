#include "salvage/docx/entry_data.h"

#include <zlib.h>

#include <algorithm>
#include <span>
#include <vector>

namespace wexolt {

namespace {

constexpr std::size_t kWindowSize = 64 * 1024;
// Raw deflate data: no zlib header, the largest window.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;

// Reads the entry's data in windows, at most `count` bytes from `offset`, fewer when the source
// ends first.
class DataWindows {
 public:
  DataWindows(platform::File& source, std::uint64_t offset, std::uint64_t count)
      : source_(source), offset_(offset), left_(count), window_(kWindowSize) {}

  // The next window; empty once the data or the source has ended.
  std::span<const std::uint8_t> Next() {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kWindowSize));
    const std::size_t got = wanted == 0 ? 0 : source_.ReadAt(offset_, window_.data(), wanted);
    offset_ += got;
    // A short read means the source ended: nothing more is read after it.
    left_ = got < wanted ? 0 : left_ - got;
    return {window_.data(), got};
  }

 private:
  platform::File& source_;
  std::uint64_t offset_;
  std::uint64_t left_;
  std::vector<std::uint8_t> window_;
};

EntryDataOutcome CopyStored(DataWindows& data, std::uint64_t limit, platform::File& target) {
  EntryDataOutcome outcome;
  while (outcome.produced < limit) {
    const std::span<const std::uint8_t> window = data.Next();
    if (window.empty()) {
      break;
    }
    const std::size_t used =
        static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), limit - outcome.produced));
    if (!target.Write(window.data(), used)) {
      outcome.written = false;
      break;
    }
    outcome.produced += used;
  }
  return outcome;
}

EntryDataOutcome InflateRaw(DataWindows& data, std::uint64_t limit, platform::File& target) {
  EntryDataOutcome outcome;
  z_stream stream{};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) {
    return outcome;
  }
  std::vector<std::uint8_t> output(kWindowSize);
  while (outcome.produced < limit) {
    if (stream.avail_in == 0) {
      const std::span<const std::uint8_t> window = data.Next();
      // zlib's interface takes no const input; it does not write through it.
      stream.next_in = const_cast<Bytef*>(window.data());
      stream.avail_in = static_cast<uInt>(window.size());
    }
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(output.size(), limit - outcome.produced));
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t made = room - stream.avail_out;
    if (made > 0 && !target.Write(output.data(), made)) {
      outcome.written = false;
      break;
    }
    outcome.produced += made;
    // Z_OK means progress was made; anything else is the stream's end, damage, or input that ran
    // out before the stream ended.
    if (result != Z_OK) {
      break;
    }
  }
  inflateEnd(&stream);
  return outcome;
}

}  // namespace

EntryDataOutcome WriteEntryData(platform::File& source, std::uint64_t offset, std::uint64_t count,
                                bool deflated, std::uint64_t limit, platform::File& target) {
  DataWindows data(source, offset, count);
  return deflated ? InflateRaw(data, limit, target) : CopyStored(data, limit, target);
}

}  // namespace wexolt
