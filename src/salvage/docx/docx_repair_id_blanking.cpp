#include "salvage/docx/docx_repair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "platform/stream_window.h"
#include "salvage/docx/buffered_writer.h"

namespace wexolt {

namespace {

constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kQuote = '"';

// Each marker ends with the quote that opens the value.
constexpr std::string_view kRelationshipIdMarker = "r:id=\"";
constexpr std::string_view kEmbedMarker = "embed=\"";

// Where the rewritten part cannot simply be renamed into place, it is first copied to this name
// beside the part and then renamed over it, so that the part is always whole: the old one or the
// new one.
constexpr std::string_view kReplacementSuffix = ".rewritten~";

// Reads a part through a window of its own from any position on. A read that comes back short
// ends the reading and counts as failed, so a damaged disk never passes for the end of the part.
class PartReader {
 public:
  PartReader(platform::File& part, std::uint64_t length)
      : part_(part), length_(length), window_(platform::kStreamWindow) {}

  // The next byte; false at the end of the part or after a failed read.
  bool Next(std::uint8_t& byte) {
    if (index_ == count_ && !Fill()) {
      return false;
    }
    byte = window_[index_++];
    return true;
  }

  // The position of the byte that Next gives.
  std::uint64_t Position() const { return start_ + index_; }

  // Goes on reading at the position; inside the window without reading again.
  void SkipTo(std::uint64_t position) {
    if (position >= start_ && position <= start_ + count_) {
      index_ = static_cast<std::size_t>(position - start_);
    } else {
      start_ = position;
      count_ = 0;
      index_ = 0;
    }
  }

  // The bytes already read that Next has not given yet.
  std::span<const std::uint8_t> Buffered() const {
    return std::span<const std::uint8_t>(window_).subspan(index_, count_ - index_);
  }

  bool Failed() const { return failed_; }

 private:
  bool Fill() {
    start_ += count_;
    count_ = 0;
    index_ = 0;
    if (failed_ || start_ >= length_) {
      return false;
    }
    const std::uint64_t left = length_ - start_;
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, platform::kStreamWindow));
    if (part_.ReadAt(start_, window_.data(), wanted) != wanted) {
      failed_ = true;
      return false;
    }
    count_ = wanted;
    return true;
  }

  platform::File& part_;
  std::uint64_t length_;
  std::vector<std::uint8_t> window_;
  std::uint64_t start_ = 0;  // the part's position of the window's first byte
  std::size_t count_ = 0;    // bytes in the window
  std::size_t index_ = 0;    // the window's next byte
  bool failed_ = false;
};

// Finds a marker in a stream of bytes, also where a partial match overlaps the next one
// ("embembed=" holds "embed=").
class MarkerMatcher {
 public:
  explicit MarkerMatcher(std::string_view marker) : marker_(marker), fallback_(marker.size(), 0) {
    for (std::size_t i = 1, k = 0; i < marker_.size(); ++i) {
      while (k > 0 && marker_[i] != marker_[k]) {
        k = fallback_[k - 1];
      }
      if (marker_[i] == marker_[k]) {
        ++k;
      }
      fallback_[i] = k;
    }
  }

  // Takes the next byte; true when it completes the marker.
  bool Feed(std::uint8_t byte) {
    const auto c = static_cast<char>(byte);
    while (matched_ > 0 && marker_[matched_] != c) {
      matched_ = fallback_[matched_ - 1];
    }
    if (marker_[matched_] == c) {
      ++matched_;
    }
    if (matched_ == marker_.size()) {
      matched_ = 0;
      return true;
    }
    return false;
  }

  void Reset() { matched_ = 0; }
  // True when no part of the marker has been matched.
  bool Idle() const { return matched_ == 0; }
  std::string_view Marker() const { return marker_; }

 private:
  std::string_view marker_;
  std::vector<std::size_t> fallback_;
  std::size_t matched_ = 0;
};

// The position of the first double quote from the reader's position on, before the line ends.
// Looks in the reader's window first and reads ahead through a second window only for a value
// that runs past it, so that no line is ever held whole.
std::optional<std::uint64_t> FindQuoteOnLine(const PartReader& reader, PartReader& ahead) {
  const std::span<const std::uint8_t> buffered = reader.Buffered();
  for (std::size_t i = 0; i < buffered.size(); ++i) {
    if (buffered[i] == kQuote) {
      return reader.Position() + i;
    }
    if (buffered[i] == kLineFeed) {
      return std::nullopt;
    }
  }
  ahead.SkipTo(reader.Position() + buffered.size());
  std::uint8_t byte = 0;
  while (ahead.Next(byte)) {
    if (byte == kQuote) {
      return ahead.Position() - 1;
    }
    if (byte == kLineFeed) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// How many of the buffered bytes, from the first on, hold neither a line end nor the start of a
// marker (when one is still looked for), so that they can be copied as they are. A marker that
// may run past the buffered bytes is left to be matched byte by byte. The marker is looked for
// only up to the first line end: a window of short lines is not searched to its end once for each
// of them.
std::size_t PlainSpan(std::span<const std::uint8_t> buffered, std::string_view marker,
                      bool lookingForMarker) {
  const std::string_view bytes(reinterpret_cast<const char*>(buffered.data()), buffered.size());
  std::size_t plain = std::min(bytes.find_first_of("\n\r"), bytes.size());
  if (lookingForMarker) {
    const std::size_t matchable =
        bytes.size() >= marker.size() ? bytes.size() - marker.size() + 1 : 0;
    plain = std::min({plain, bytes.substr(0, plain).find(marker), matchable});
  }
  return plain;
}

// Writes the part's lines one after the other without their line ends (a line feed, with a
// carriage return right before it), the value behind the first marker of each line emptied when
// a double quote on that line closes it. One progress step per line. False when a read or a
// write failed.
bool WriteJoinedLines(platform::File& part, BufferedWriter& writer, std::string_view marker,
                      platform::ProgressBar* progress) {
  const std::uint64_t length = part.Length();
  PartReader reader(part, length);
  PartReader ahead(part, length);
  MarkerMatcher matcher(marker);
  bool inLine = false;
  bool markerHandled = false;
  // A carriage return waits for the next byte: before a line feed it goes with the line end.
  bool heldCarriageReturn = false;
  std::uint8_t byte = 0;
  while (!writer.Failed()) {
    // Inside a line, with nothing held and no marker partly matched, the bytes up to the next
    // line end or marker go across in one piece.
    if (inLine && !heldCarriageReturn && (markerHandled || matcher.Idle())) {
      const std::span<const std::uint8_t> buffered = reader.Buffered();
      const std::size_t plain = PlainSpan(buffered, matcher.Marker(), !markerHandled);
      if (plain > 0) {
        writer.Put(buffered.data(), plain);
        reader.SkipTo(reader.Position() + plain);
        continue;
      }
    }
    if (!reader.Next(byte)) {
      break;
    }
    if (!inLine) {
      inLine = true;
      if (progress != nullptr) {
        progress->StepIt();
      }
    }
    if (byte == kLineFeed) {
      inLine = false;
      markerHandled = false;
      heldCarriageReturn = false;
      matcher.Reset();
      continue;
    }
    if (heldCarriageReturn) {
      writer.Put(kCarriageReturn);
      heldCarriageReturn = false;
    }
    if (byte == kCarriageReturn) {
      heldCarriageReturn = true;
    } else {
      writer.Put(byte);
    }
    if (!markerHandled && matcher.Feed(byte)) {
      // Only the first marker of a line counts, whether a quote closes its value or not.
      markerHandled = true;
      if (const std::optional<std::uint64_t> quote = FindQuoteOnLine(reader, ahead)) {
        reader.SkipTo(*quote);
      }
    }
  }
  if (heldCarriageReturn) {
    writer.Put(kCarriageReturn);
  }
  const bool written = writer.Flush();
  return written && !reader.Failed() && !ahead.Failed();
}

bool HasLength(const std::string& path, std::uint64_t length) {
  platform::File file;
  return file.Open(path, platform::OpenMode::kRead) && file.Length() == length;
}

// Puts the rewritten part, or a whole copy of it, in the part's place; the part stays as it was
// when that cannot be done.
void ReplacePart(const std::string& rewrittenPath, std::string_view partPath,
                 std::uint64_t length) {
  const std::string part(partPath);
  // Both lie in the private temporary folder, so the rewritten file itself can usually take the
  // part's place without a copy of a part that may be large.
  if (HasLength(rewrittenPath, length) && std::rename(rewrittenPath.c_str(), part.c_str()) == 0) {
    return;
  }
  const std::string replacement = part + std::string(kReplacementSuffix);
  ClearAttributesAndRemove(replacement, true);
  if (!platform::CopyFile(rewrittenPath, replacement, true) || !HasLength(replacement, length) ||
      std::rename(replacement.c_str(), part.c_str()) != 0) {
    platform::RemoveFile(replacement);
  }
}

// Rewrites the part with the first value behind the marker of each line emptied and its lines
// joined, through the scratch file at rewrittenPath. The part is either rewritten whole or left
// as it was.
void ClearFirstValues(std::string_view partPath, std::string_view marker,
                      const std::string& rewrittenPath, platform::ProgressBar* progress) {
  if (rewrittenPath.empty()) {
    return;
  }
  ClearAttributesAndRemove(rewrittenPath, true);
  platform::File rewritten;
  if (!rewritten.Open(rewrittenPath, platform::OpenMode::kCreateReadWrite)) {
    return;
  }
  platform::File part;
  if (!platform::OpenForSoleWriting(part, partPath)) {
    return;  // the empty scratch file stays until a later call removes it
  }
  BufferedWriter writer(rewritten);
  const bool complete = WriteJoinedLines(part, writer, marker, progress);
  part.Close();
  rewritten.Close();
  if (complete) {
    ReplacePart(rewrittenPath, partPath, writer.Written());
  }
  platform::RemoveFile(rewrittenPath);
}

}  // namespace

void CDocxRepair::ClearRelationshipIds(std::string_view partPath) {
  ClearFirstValues(partPath, kRelationshipIdMarker, scratch_.rewrittenPart, progressWnd);
}

void CDocxRepair::ClearEmbedIds(std::string_view partPath) {
  ClearFirstValues(partPath, kEmbedMarker, scratch_.rewrittenPart, progressWnd);
}

}  // namespace wexolt
