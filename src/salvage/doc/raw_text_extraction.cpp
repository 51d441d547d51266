#include "salvage/doc/raw_text_extraction.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/guid_name.h"
#include "platform/report_windows.h"
#include "platform/text_encoding.h"
#include "salvage/doc/doc_repair.h"

namespace wexolt {

namespace {

// The source is read in pieces of this size; a multiple of the block size, so that the blocks
// seen are exactly those at multiples of 512 in the file.
constexpr std::size_t kPieceSize = 64 * 1024;
static_assert(kPieceSize % kRawTextBlockSize == 0);

// A block is binary when a byte of this range lies in this window of offsets.
constexpr std::size_t kBinaryWindowFirst = 56;
constexpr std::size_t kBinaryWindowLast = 400;
constexpr std::uint8_t kBinaryByteLow = 0xB1;
constexpr std::uint8_t kBinaryByteHigh = 0xE0;

// The highest byte the packed reading keeps.
constexpr std::uint8_t kPackedByteHigh = 0xAF;

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kVerticalTab = 11;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kLastPrintable = 126;

// Taken out of every block text wherever it stands.
constexpr std::string_view kMarker = "~vexta^@204~";

// Text as read from bytes: UTF-8, its number of characters and the bytes it was read from.
struct Reading {
  std::string text;
  std::size_t length = 0;
  std::size_t byteCount = 0;
};

RawTextBlock BlockOf(const WorkCopy& copy) {
  return std::span<const std::uint8_t, kWorkCopySize>(copy).first<kRawTextBlockSize>();
}

WorkCopy MakeWorkCopy(RawTextBlock block) {
  WorkCopy copy{};
  std::copy(block.begin(), block.end(), copy.begin());
  return copy;
}

// The bytes up to the first zero byte, as Windows-1252 text.
Reading AnsiReading(std::span<const std::uint8_t> bytes) {
  Reading reading;
  reading.byteCount = static_cast<std::size_t>(
      std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) - bytes.begin());
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), reading.byteCount);
  reading.text = platform::Windows1252ToUtf8(raw);
  reading.length = platform::CountCharacters(reading.text);
  return reading;
}

// The bytes as little-endian 16-bit units up to the first zero unit.
Reading Utf16Reading(std::span<const std::uint8_t> bytes) {
  Reading reading;
  std::size_t at = 0;
  while (at + 1 < bytes.size() && (bytes[at] != 0 || bytes[at + 1] != 0)) {
    at += 2;
  }
  reading.byteCount = at;
  reading.text = platform::Utf16LeToUtf8(bytes.data(), at);
  reading.length = platform::CountCharacters(reading.text);
  return reading;
}

Reading PackedReading(RawTextBlock block) {
  WorkCopy packed{};
  std::size_t used = 0;
  for (const std::uint8_t byte : block) {
    if (byte != 0 && byte <= kPackedByteHigh) {
      packed[used++] = byte;
    }
  }
  CleanControlBytes(packed);
  return AnsiReading(packed);
}

bool IsBinaryBlock(RawTextBlock block) {
  const auto window = block.subspan(kBinaryWindowFirst, kBinaryWindowLast - kBinaryWindowFirst + 1);
  return std::any_of(window.begin(), window.end(), [](std::uint8_t byte) {
    return byte >= kBinaryByteLow && byte <= kBinaryByteHigh;
  });
}

bool StaysInText(std::uint8_t byte) {
  return byte == 0 || byte == kTab || byte == kLineFeed || byte == kVerticalTab ||
         byte == kCarriageReturn || (byte >= kSpace && byte <= kLastPrintable);
}

// The controls a printable run keeps; any other byte below the space ends the run.
bool StaysInRun(std::uint8_t byte) {
  return byte == kBell || byte == kTab || byte == kLineFeed || byte == kCarriageReturn ||
         byte == kSpace;
}

// Removes every occurrence of part in one pass from left to right.
void RemoveEvery(std::string& text, std::string_view part) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, part.size(), part) == 0) {
      at += part.size();
    } else {
      kept += text[at++];
    }
  }
  text = std::move(kept);
}

// The readings of a run buffer from every position at once. The buffer holds only bytes below
// 127, so the one-byte reading from a position has one character per byte up to the next zero
// byte, and the UTF-16 reading one character per unit up to the next zero unit (two zero bytes)
// at the same parity; a "?" or a space of a reading is such a byte or unit. Each table gives, for
// a position, the first position at or after it (by bytes, or by units of the same parity) where
// the thing stands, so that each position is judged in constant time, not by reading on from it.
class RunReadings {
 public:
  struct Choice {
    bool kept = false;
    std::size_t end = 0;   // where the reading taken ends: its terminating zero byte or unit
    std::size_t step = 1;  // 1 for the one-byte reading, 2 for the UTF-16 one
  };

  explicit RunReadings(const WorkCopy& runs) {
    // Past the copy the bytes read as zeros, as the readings stop at its end.
    const auto at = [&runs](std::size_t k) { return k < runs.size() ? runs[k] : std::uint8_t{0}; };
    for (std::size_t j = kTableSize; j-- > 0;) {
      const auto next = [&](const Table& table, std::size_t by) {
        return j + by < kTableSize ? table[j + by] : kNowhere;
      };
      zeroByte_[j] = at(j) == 0 ? Here(j) : next(zeroByte_, 1);
      spaceByte_[j] = at(j) == kSpace ? Here(j) : next(spaceByte_, 1);
      doubleQuestionByte_[j] = at(j) == '?' && at(j + 1) == '?' ? Here(j) : next(doubleQuestionByte_, 1);
      const bool zeroUnit = at(j) == 0 && at(j + 1) == 0;
      const bool questionUnit = at(j) == '?' && at(j + 1) == 0;
      const bool nextQuestionUnit = at(j + 2) == '?' && at(j + 3) == 0;
      zeroUnit_[j] = zeroUnit ? Here(j) : next(zeroUnit_, 2);
      spaceUnit_[j] = at(j) == kSpace && at(j + 1) == 0 ? Here(j) : next(spaceUnit_, 2);
      doubleQuestionUnit_[j] =
          questionUnit && nextQuestionUnit ? Here(j) : next(doubleQuestionUnit_, 2);
    }
  }

  // The reading taken from position i (below the block's end, at a nonzero byte) and whether it
  // is kept: more than two characters, no "??" and a space. The longer reading is judged first,
  // the UTF-16 one on a tie; when it is refused, the one-byte reading is judged in its place.
  Choice From(std::size_t i) const {
    const std::size_t ansiEnd = zeroByte_[i];
    const std::size_t wideEnd = zeroUnit_[i];
    const std::size_t ansiLength = ansiEnd - i;
    const std::size_t wideLength = (wideEnd - i) / 2;
    const Choice ansi{
        ansiLength > 2 && doubleQuestionByte_[i] >= ansiEnd && spaceByte_[i] < ansiEnd, ansiEnd, 1};
    if (ansiLength > wideLength) {
      return ansi;
    }
    const Choice wide{
        wideLength > 2 && doubleQuestionUnit_[i] >= wideEnd && spaceUnit_[i] < wideEnd, wideEnd, 2};
    // A refused UTF-16 reading leaves the one-byte reading of the same bytes to be judged, so
    // that the run keeps its first character.
    return wide.kept ? wide : ansi;
  }

 private:
  // Two positions past the copy, where every reading has ended.
  static constexpr std::size_t kTableSize = kWorkCopySize + 2;
  static constexpr std::uint16_t kNowhere = 0xFFFF;
  using Table = std::array<std::uint16_t, kTableSize>;
  static std::uint16_t Here(std::size_t j) { return static_cast<std::uint16_t>(j); }

  Table zeroByte_{};
  Table spaceByte_{};
  Table doubleQuestionByte_{};
  Table zeroUnit_{};
  Table spaceUnit_{};
  Table doubleQuestionUnit_{};
};

}  // namespace

bool IsUniformBlock(RawTextBlock bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [first = bytes[0]](std::uint8_t byte) { return byte == first; });
}

void CleanControlBytes(WorkCopy& copy) {
  if (IsUniformBlock(BlockOf(copy))) {
    return;
  }
  for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
    const std::uint8_t byte = copy[i];
    if (byte == kBell) {
      // At the last byte the one after it is the first zero past the block.
      if (copy[i + 1] == kBell) {
        copy[i] = kLineFeed;
        ++i;  // the second 7 stays as it is
      } else {
        copy[i] = kTab;
      }
    } else if (!StaysInText(byte)) {
      copy[i] = kSpace;
    }
  }
}

std::string ReadBlockPrefixText(RawTextBlock block) { return PackedReading(block).text; }

void CollectPrintableRuns(WorkCopy& copy) {
  // Collect: printable bytes, and after the first of them the controls a run keeps; any other
  // control ends a run with a zero byte.
  WorkCopy runs{};
  std::size_t write = 0;
  for (std::size_t i = 0; i < kRawTextBlockSize;) {
    const std::uint8_t byte = copy[i];
    if (byte > kLastPrintable) {
      // A byte above 126 drops the printable bytes that follow it; the run goes on after them.
      while (i < kRawTextBlockSize && copy[i] > kSpace) {
        ++i;
      }
      continue;
    }
    if (byte > kSpace) {
      runs[write++] = byte;
    } else if (write > 0) {
      runs[write++] = StaysInRun(byte) ? byte : std::uint8_t{0};
    }
    ++i;
  }

  // Choose: from each position, the longer of the one-byte and the UTF-16 reading, kept when it
  // reads as words. Every byte of a run lies below 127, so each character is one byte or one
  // unit and its low byte is that byte or the unit's first byte.
  const RunReadings readings(runs);
  std::array<std::uint8_t, kRawTextBlockSize> chosen{};
  std::size_t chosenCount = 0;
  const auto append = [&](std::uint8_t byte) {
    if (chosenCount < chosen.size()) {
      chosen[chosenCount++] = byte;
    }
  };
  for (std::size_t i = 0; i < kRawTextBlockSize;) {
    if (runs[i] == 0) {
      ++i;
      continue;
    }
    const RunReadings::Choice choice = readings.From(i);
    if (!choice.kept) {
      ++i;  // a shorter tail of the same run may still read as words
      continue;
    }
    append(kSpace);
    for (std::size_t k = i; k < choice.end; k += choice.step) {
      append(runs[k]);
    }
    i = choice.end + 1;
  }

  // Write back.
  std::fill_n(copy.begin(), kRawTextBlockSize, std::uint8_t{0});
  std::copy_n(chosen.begin(), chosenCount, copy.begin());
}

std::string ExtractBlockText(RawTextBlock block, int flag) {
  if (IsUniformBlock(block)) {
    return {};
  }
  WorkCopy copy = MakeWorkCopy(block);
  if (IsBinaryBlock(block)) {
    if (flag == 0) {
      return {};
    }
    CollectPrintableRuns(copy);
    return AnsiReading(copy).text;
  }
  Reading wide = Utf16Reading(copy);
  Reading packed = PackedReading(block);
  CleanControlBytes(copy);
  Reading ansi = AnsiReading(copy);
  // The one-byte reading wins every tie, and the UTF-16 reading a tie with the packed one.
  if (packed.length > ansi.length && packed.length > wide.length) {
    return std::move(packed.text);
  }
  if (wide.length > ansi.length) {
    return std::move(wide.text);
  }
  return std::move(ansi.text);
}

void ExtractBufferText(std::span<const std::uint8_t> bytes, int flag, platform::File& file) {
  for (std::size_t offset = 0; bytes.size() - offset >= kRawTextBlockSize;
       offset += kRawTextBlockSize) {
    std::string text = ExtractBlockText(bytes.subspan(offset).first<kRawTextBlockSize>(), flag);
    // "]" goes first: it may split the marker.
    RemoveEvery(text, "]");
    RemoveEvery(text, "\b");
    RemoveEvery(text, kMarker);
    if (!text.empty()) {
      // A failed write loses this block's text only; what was written before stays.
      static_cast<void>(file.Write(text));
    }
  }
}

std::string CDocRepair::ExtractRawText(int flag) {
  const std::string folder = GetDocScratchFolder();
  if (folder.empty()) {
    return {};
  }
  const std::string path = folder + platform::MakeGuidName() + ".txt";
  platform::File text;
  if (!text.Open(path, platform::OpenMode::kCreateReadWrite, platform::FileType::kText)) {
    return {};
  }
  if (statusWnd != nullptr) {
    statusWnd->SetText("Extracting Text...");
  }

  const std::uint64_t length = fileLength;
  const std::uint64_t pieces = length / kPieceSize;
  const std::size_t tail = static_cast<std::size_t>(length % kPieceSize);
  std::vector<std::uint8_t> buffer(kPieceSize, 0);
  for (std::uint64_t k = 0; k < pieces; ++k) {
    if (progressWnd != nullptr) {
      progressWnd->SetPosition(static_cast<int>(k * 100 / pieces));
    }
    sourceFile.ReadAt(k * kPieceSize, buffer.data(), buffer.size());
    ExtractBufferText(buffer, flag, text);
  }
  // The last piece sends no position.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  if (tail > 0) {
    const std::span<std::uint8_t> last = std::span(buffer).first(tail);
    sourceFile.ReadAt(length - tail, last.data(), last.size());
    ExtractBufferText(last, flag, text);
  }

  if (statusWnd != nullptr) {
    statusWnd->SetText("Extracting Text Done...");
  }
  text.Close();
  return path;
}

}  // namespace wexolt
