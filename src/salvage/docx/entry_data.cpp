#include "salvage/docx/entry_data.h"

#include <algorithm>

namespace wexolt {

namespace {

// Raw deflate data: no zlib header, the largest window.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;

}  // namespace

EntryDataWriter::EntryDataWriter() {
  inflaterReady_ = inflateInit2(&stream_, kRawDeflateWindowBits) == Z_OK;
}

EntryDataWriter::~EntryDataWriter() {
  if (inflaterReady_) {
    inflateEnd(&stream_);
  }
}

EntryDataOutcome EntryDataWriter::Write(platform::File& source, std::uint64_t offset,
                                        std::uint64_t count, bool deflated, std::uint64_t limit,
                                        platform::File& target) {
  source_ = &source;
  offset_ = offset;
  left_ = count;
  return deflated ? InflateRaw(limit, target) : CopyStored(limit, target);
}

std::size_t EntryDataWriter::NextWindow() {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left_, input_.size()));
  const std::size_t got = wanted == 0 ? 0 : source_->ReadAt(offset_, input_.data(), wanted);
  offset_ += got;
  // A short read means the source ended: nothing more is read after it.
  left_ = got < wanted ? 0 : left_ - got;
  return got;
}

EntryDataOutcome EntryDataWriter::CopyStored(std::uint64_t limit, platform::File& target) {
  EntryDataOutcome outcome;
  while (outcome.produced < limit) {
    const std::size_t got = NextWindow();
    if (got == 0) {
      break;
    }
    const std::size_t used =
        static_cast<std::size_t>(std::min<std::uint64_t>(got, limit - outcome.produced));
    if (!target.Write(input_.data(), used)) {
      outcome.written = false;
      outcome.writeFailed = true;
      break;
    }
    outcome.produced += used;
  }
  return outcome;
}

EntryDataOutcome EntryDataWriter::InflateRaw(std::uint64_t limit, platform::File& target) {
  EntryDataOutcome outcome;
  // Without an inflate stream nothing of the data can be written.
  if (!inflaterReady_ || inflateReset(&stream_) != Z_OK) {
    outcome.written = false;
    return outcome;
  }
  stream_.avail_in = 0;
  while (outcome.produced < limit) {
    if (stream_.avail_in == 0) {
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(NextWindow());
    }
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(output_.size(), limit - outcome.produced));
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream_, Z_NO_FLUSH);
    const std::size_t made = room - stream_.avail_out;
    if (made > 0 && !target.Write(output_.data(), made)) {
      outcome.written = false;
      outcome.writeFailed = true;
      break;
    }
    outcome.produced += made;
    // Z_OK means progress was made; anything else is the stream's end, damage, or input that ran
    // out before the stream ended.
    if (result != Z_OK) {
      break;
    }
  }
  return outcome;
}

}  // namespace wexolt
