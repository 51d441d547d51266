#include "salvage/docx/file_scanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/stream_window.h"

namespace wexolt {

namespace {

constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
// The window in the signed arithmetic of positions.
constexpr auto kWindow = static_cast<std::int64_t>(platform::kStreamWindow);

std::int64_t LengthOf(const platform::File& file) {
  const std::uint64_t length = file.Length();
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(length, kLargest));
}

}  // namespace

CFileScanner::CFileScanner(platform::File& source, platform::File* output)
    : source_(source), sourceLength_(LengthOf(source)), window_(platform::kStreamWindow) {
  if (output != nullptr) {
    writer_.emplace(*output);
  }
}

CFileScanner::~CFileScanner() { Flush(); }

const std::uint8_t* CFileScanner::Hold(std::int64_t position, std::size_t count) {
  if (count > 0 && heldCount_ >= count && position >= heldStart_ &&
      static_cast<std::uint64_t>(position - heldStart_) <= heldCount_ - count) {
    return window_.data() + (position - heldStart_);
  }
  if (readFailed_ || position < 0 || position > sourceLength_ ||
      sourceLength_ - position < static_cast<std::int64_t>(count)) {
    return nullptr;
  }
  heldCount_ = 0;
  // A whole window where the source has one, so that the next searches and short spans, which
  // mostly lie close behind, are served without reading again.
  const auto wanted = static_cast<std::size_t>(std::min(kWindow, sourceLength_ - position));
  if (source_.ReadAt(static_cast<std::uint64_t>(position), window_.data(), wanted) != wanted) {
    readFailed_ = true;
    return nullptr;
  }
  heldStart_ = position;
  heldCount_ = wanted;
  return window_.data();
}

std::int64_t CFileScanner::FindByte(std::uint8_t value, std::int64_t start) {
  if (start < 0 || start >= sourceLength_) {
    return -1;
  }
  for (std::int64_t position = start; position < sourceLength_;) {
    const std::uint8_t* bytes = Hold(position, 1);
    if (bytes == nullptr) {
      return -1;
    }
    const auto count = static_cast<std::size_t>(
        heldStart_ + static_cast<std::int64_t>(heldCount_) - position);
    if (const void* found = std::memchr(bytes, value, count); found != nullptr) {
      return position + (static_cast<const std::uint8_t*>(found) - bytes);
    }
    position += static_cast<std::int64_t>(count);
  }
  return -1;
}

void CFileScanner::CopySpan(std::int64_t start, std::int64_t length) {
  if (Failed() || start < 0 || length < 0 || start > sourceLength_ ||
      length > sourceLength_ - start) {
    return;
  }
  // A span shorter than the window is left out when empty or when it starts with a zero byte;
  // a longer one is written whatever it starts with.
  const bool shortSpan = length < kWindow;
  if (shortSpan) {
    const std::uint8_t* bytes = length == 0 ? nullptr : Hold(start, 1);
    if (bytes == nullptr || bytes[0] == 0) {
      return;
    }
  }
  if (!writer_) {
    return;
  }
  Emit(kCarriageReturn);
  Emit(kLineFeed);
  afterCarriageReturn_ = false;
  // Whole windows, then the rest at the end of the span.
  const std::int64_t whole = length / kWindow;
  const std::int64_t rest = length % kWindow;
  for (std::int64_t k = 0; k < whole; ++k) {
    if (!EmitSource(start + k * kWindow, platform::kStreamWindow)) {
      return;
    }
  }
  if (rest > 0) {
    EmitSource(start + length - rest, static_cast<std::size_t>(rest));
  }
}

bool CFileScanner::EmitSource(std::int64_t position, std::size_t count) {
  const std::uint8_t* bytes = Hold(position, count);
  if (bytes == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    // The carriage return may have ended the previous window of the same span.
    if (byte == kLineFeed && !afterCarriageReturn_) {
      Emit(kCarriageReturn);
    }
    Emit(byte);
    afterCarriageReturn_ = byte == kCarriageReturn;
  }
  return true;
}

void CFileScanner::Emit(std::uint8_t byte) { writer_->Put(byte); }

bool CFileScanner::Flush() {
  const bool written = !writer_ || writer_->Flush();
  return written && !readFailed_;
}

}  // namespace wexolt
