#include "salvage/doc/raw_text_extraction.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/character_kind.h"
#include "platform/stream_window.h"
#include "platform/text_encoding.h"
#include "salvage/doc/compressed_bytes.h"
#include "salvage/doc/plain_text_reading.h"
#include "salvage/doc/table_sector_shape.h"
#include "salvage/doc/vector_scan.h"

namespace wexolt {

namespace {

// The source is read in windows, a multiple of the block size, so that the blocks seen are exactly
// those at multiples of 512 in the file.
static_assert(platform::kStreamWindow % kRawTextBlockSize == 0);
// The header fills the first block, so each block after it is one sector of a compound file.
static_assert(kRawTextBlockSize == compound_file::kSectorSize &&
              compound_file::kHeaderSize == compound_file::kSectorSize);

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

RawTextBlock BlockOf(const WorkCopy& copy) {
  return std::span<const std::uint8_t, kWorkCopySize>(copy).first<kRawTextBlockSize>();
}

WorkCopy MakeWorkCopy(RawTextBlock block) {
  WorkCopy copy{};
  std::copy(block.begin(), block.end(), copy.begin());
  return copy;
}

// The bytes up to the first zero byte, as Windows-1252 text.
std::string AnsiReading(std::span<const std::uint8_t> bytes) {
  const auto count = static_cast<std::size_t>(
      std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) - bytes.begin());
  return platform::Windows1252ToUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), count));
}

std::string PackedReading(RawTextBlock block) {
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
  // Every byte of the window is looked at, without stopping early, so the loop runs in vector
  // registers.
  bool found = false;
  for (std::size_t i = kBinaryWindowFirst; i <= kBinaryWindowLast; ++i) {
    found |= static_cast<std::uint8_t>(block[i] - kBinaryByteLow) <= kBinaryByteHigh - kBinaryByteLow;
  }
  return found;
}

// The number of bytes before the first zero byte.
std::size_t BytesBeforeZero(const std::uint8_t* bytes, std::size_t count) {
  const void* zero = std::memchr(bytes, 0, count);
  return zero == nullptr ? count : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
}

// The characters of the UTF-16 reading of the copy and the bytes it spans, without forming its
// text: a unit is a character, and so is a surrogate pair, counted as the conversion pairs them.
struct WideMeasure {
  std::size_t length = 0;
  std::size_t byteCount = 0;
};

WideMeasure MeasureUtf16Reading(const WorkCopy& copy) {
  std::size_t units = 0;
  bool surrogates = false;
#if defined(WEXOLT_SSE2_SCAN)
  // Eight units at a time: where the first zero unit stands, and whether a surrogate comes
  // before it. The two zero bytes after the block end every reading.
  const __m128i zero = _mm_setzero_si128();
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogateRange = _mm_set1_epi16(static_cast<short>(0xD800));
  for (std::size_t at = 0;; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.data() + at));
    const auto zeroUnits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, zero)));
    auto surrogateUnits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_and_si128(chunk, surrogateBits), surrogateRange)));
    if (zeroUnits != 0) {
      const auto before = static_cast<unsigned>(std::countr_zero(zeroUnits));
      surrogateUnits &= (1u << before) - 1;
      surrogates |= surrogateUnits != 0;
      units = (at + before) / 2;
      break;
    }
    surrogates |= surrogateUnits != 0;
    if (at + 16 >= kRawTextBlockSize) {
      units = kRawTextBlockSize / 2;  // the zero unit is the one after the block
      break;
    }
  }
#else
  while (copy[2 * units] != 0 || copy[2 * units + 1] != 0) {
    surrogates |= (copy[2 * units + 1] & 0xF8) == 0xD8;
    ++units;  // the two zero bytes after the block end every reading
  }
#endif
  WideMeasure measure{units, 2 * units};
  if (surrogates) {
    measure.length = platform::CountCharacters(platform::Utf16LeToUtf8(copy.data(), 2 * units));
  }
  return measure;
}

// The number of bytes the packed reading keeps: 1 to 0xAF.
std::size_t CountPackedBytes(RawTextBlock block) {
  std::size_t count = 0;
  for (const std::uint8_t byte : block) {
    count += static_cast<std::uint8_t>(byte - 1) < kPackedByteHigh ? 1 : 0;
  }
  return count;
}

constexpr bool StaysInText(std::uint8_t byte) {
  return byte == 0 || byte == kTab || byte == kLineFeed || byte == kVerticalTab ||
         byte == kCarriageReturn || (byte >= kSpace && byte <= kLastPrintable);
}

// The controls a printable run keeps; any other byte below the space ends the run.
constexpr bool StaysInRun(std::uint8_t byte) {
  return byte == kBell || byte == kTab || byte == kLineFeed || byte == kCarriageReturn ||
         byte == kSpace;
}

// How each byte of a copy is rewritten, the bell aside: kept, or a space.
using CleaningTable = std::array<std::uint8_t, 256>;

CleaningTable MakeCleaningTable(bool keepAboveAscii) {
  CleaningTable table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    const bool textAboveAscii =
        value > kLastPrintable && platform::KindOfCharacter(platform::Windows1252CodePoint(value)) !=
                                      platform::CharacterKind::kNotText;
    const bool kept = StaysInText(value) || value == kBell || (keepAboveAscii && textAboveAscii);
    table[byte] = kept ? value : kSpace;
  }
  return table;
}

// Controls and every byte above 126 become spaces.
const CleaningTable& AsciiCleaning() {
  static const CleaningTable table = MakeCleaningTable(false);
  return table;
}

// Controls become spaces; the letters and signs of the code page above 126 stay.
const CleaningTable& Windows1252Cleaning() {
  static const CleaningTable table = MakeCleaningTable(true);
  return table;
}

// Rewrites every byte by the table, then the bells from the left, since a bell pair is judged by
// the byte after the first bell as it was.
void CleanControls(WorkCopy& copy, const CleaningTable& table) {
  const bool hasBell = std::memchr(copy.data(), kBell, kRawTextBlockSize) != nullptr;
  for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
    copy[i] = table[copy[i]];
  }
  if (!hasBell) {
    return;
  }
  for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
    if (copy[i] == kBell) {
      // At the last byte the one after it is the first zero past the block.
      if (copy[i + 1] == kBell) {
        copy[i] = kLineFeed;
        ++i;  // the second 7 stays as it is
      } else {
        copy[i] = kTab;
      }
    }
  }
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

// One bit for each of 64 bytes: set where the byte equals the value.
std::uint64_t ByteMask(const std::uint8_t* bytes, std::uint8_t value) {
  std::uint64_t mask = 0;
#if defined(WEXOLT_SSE2_SCAN)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const auto equal = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    mask |= std::uint64_t{equal} << (16 * k);
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    mask |= std::uint64_t{bytes[k] == value} << k;
  }
#endif
  return mask;
}

// One bit for each of 64 bytes: set where the byte is above the value.
std::uint64_t AboveMask(const std::uint8_t* bytes, std::uint8_t value) {
  std::uint64_t mask = 0;
#if defined(WEXOLT_SSE2_SCAN)
  // Signed comparison of bytes moved by 0x80 is the unsigned comparison of the bytes.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(value ^ 0x80));
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_xor_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k)), bias);
    const auto above = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(chunk, limit)));
    mask |= std::uint64_t{above} << (16 * k);
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    mask |= std::uint64_t{bytes[k] > value} << k;
  }
#endif
  return mask;
}

// The collect pass of the printable runs, 64 bytes at a time: which bytes are appended follows
// from bit masks, and the appended bytes go across in stretches. Returns how many were appended.
std::size_t CollectRunBytes(const WorkCopy& copy, WorkCopy& runs) {
  std::size_t write = 0;
  bool started = false;          // a printable byte was appended: controls are appended too
  bool afterControl = true;      // the byte before this word's first is a control, or none
  std::uint64_t carry = 0;       // the last byte of the word before was a taken printable one
  for (std::size_t w = 0; w < kRawTextBlockSize / 64; ++w) {
    const std::uint8_t* bytes = copy.data() + 64 * w;
    const std::uint64_t high = AboveMask(bytes, kLastPrintable);
    const std::uint64_t control = ~AboveMask(bytes, kSpace);
    const std::uint64_t printable = ~control & ~high;
    // A stretch of printable bytes is taken when a control (or the block's start) stands right
    // before it, and it runs on into the next word; after a byte above 126 nothing is taken up
    // to the next control. Adding a stretch's first bit to the stretch carries through all of
    // it, which marks it.
    const std::uint64_t seeds = printable & ((control << 1) | (afterControl ? 1u : 0u));
    const std::uint64_t partial = printable + seeds;
    const std::uint64_t sum = partial + carry;
    const std::uint64_t taken = printable & (sum ^ printable);
    carry = partial < printable || sum < partial ? 1 : 0;
    afterControl = (control >> 63) != 0;

    std::uint64_t appended = taken | control;
    if (!started) {
      if (taken == 0) {
        continue;  // controls before the first printable byte are ignored
      }
      appended &= ~std::uint64_t{0} << std::countr_zero(taken);
      started = true;
    }
    while (appended != 0) {
      const int first = std::countr_zero(appended);
      const int length = std::countr_one(appended >> first);
      std::memcpy(runs.data() + write, bytes + first, static_cast<std::size_t>(length));
      write += static_cast<std::size_t>(length);
      appended = length + first >= 64 ? 0 : appended & (~std::uint64_t{0} << (first + length));
    }
  }
  // A control a run does not keep becomes the zero that ends the run. The appended bytes all
  // lie below 127; past them the zeros stay zeros.
  std::size_t k = 0;
#if defined(WEXOLT_SSE2_SCAN)
  const auto same = [](__m128i a, std::uint8_t b) {
    return _mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(b)));
  };
  for (; k + 16 <= write + 15 && k + 16 <= kRawTextBlockSize; k += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runs.data() + k));
    const __m128i kept = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(static_cast<char>(kSpace))),
                     _mm_or_si128(same(chunk, kBell), same(chunk, kTab))),
        _mm_or_si128(_mm_or_si128(same(chunk, kLineFeed), same(chunk, kCarriageReturn)),
                     same(chunk, kSpace)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.data() + k), _mm_and_si128(chunk, kept));
  }
#endif
  for (; k < write; ++k) {
    const std::uint8_t byte = runs[k];
    runs[k] = byte > kSpace || StaysInRun(byte) ? byte : std::uint8_t{0};
  }
  return write;
}

// The readings of a run buffer from every position at once. The buffer holds only bytes below
// 127, so the one-byte reading from a position has one character per byte up to the next zero
// byte, and the UTF-16 reading one character per unit up to the next zero unit (two zero bytes)
// at the same parity; a "?" or a space of a reading is such a byte or unit. One bit per position
// marks where each of these stands, so that each position is judged by finding the next marked
// bit, not by reading on from it.
class RunReadings {
 public:
  struct Choice {
    bool kept = false;
    std::size_t end = 0;   // where the reading taken ends: its terminating zero byte or unit
    std::size_t step = 1;  // 1 for the one-byte reading, 2 for the UTF-16 one
  };

  explicit RunReadings(const WorkCopy& runs) {
    Row zero{};
    Row space{};
    Row question{};
    for (std::size_t w = 0; w < kRawTextBlockSize / 64; ++w) {
      zero[w] = ByteMask(runs.data() + 64 * w, 0);
      space[w] = ByteMask(runs.data() + 64 * w, kSpace);
      question[w] = ByteMask(runs.data() + 64 * w, '?');
    }
    // Past the block the copy ends in zeros, and so do the readings.
    zero[kRowWords - 1] = ~std::uint64_t{0};
    const Row zeroAfter = Shifted(zero, 1);
    const Row questionUnit = And(question, zeroAfter);
    zeroByte_ = Marks(zero);
    spaceByte_ = Marks(space);
    doubleQuestionByte_ = Marks(And(question, Shifted(question, 1)));
    for (std::size_t parity = 0; parity < 2; ++parity) {
      const Row onParity = Filled(parity == 0 ? kEvenBits : ~kEvenBits);
      zeroUnit_[parity] = Marks(And(And(zero, zeroAfter), onParity));
      spaceUnit_[parity] = Marks(And(And(space, zeroAfter), onParity));
      doubleQuestionUnit_[parity] =
          Marks(And(And(questionUnit, Shifted(questionUnit, 2)), onParity));
    }
  }

  // The reading taken from position i (below the block's end, at a nonzero byte) and whether it
  // is kept: more than two characters, no "??" and a space. The longer reading is judged first,
  // the UTF-16 one on a tie; when it is refused, the one-byte reading is judged in its place.
  Choice From(std::size_t i) const {
    const std::size_t parity = i % 2;
    const std::size_t ansiEnd = zeroByte_.NextAt(i);
    const std::size_t wideEnd = zeroUnit_[parity].NextAt(i);
    const std::size_t ansiLength = ansiEnd - i;
    const std::size_t wideLength = (wideEnd - i) / 2;
    const auto ansiKept = [&] {
      return ansiLength > 2 && doubleQuestionByte_.NextAt(i) >= ansiEnd &&
             spaceByte_.NextAt(i) < ansiEnd;
    };
    if (ansiLength > wideLength) {
      return {ansiKept(), ansiEnd, 1};
    }
    const bool wideKept = wideLength > 2 && doubleQuestionUnit_[parity].NextAt(i) >= wideEnd &&
                          spaceUnit_[parity].NextAt(i) < wideEnd;
    if (wideKept) {
      return {true, wideEnd, 2};
    }
    // A refused UTF-16 reading leaves the one-byte reading of the same bytes to be judged, so
    // that the run keeps its first character.
    return {ansiKept(), ansiEnd, 1};
  }

 private:
  // The block and the two zero bytes after it, in whole words of one bit per position.
  static constexpr std::size_t kRowWords = kRawTextBlockSize / 64 + 1;
  static constexpr std::size_t kNowhere = 64 * kRowWords;
  static constexpr std::uint64_t kEvenBits = 0x5555555555555555;
  using Row = std::array<std::uint64_t, kRowWords>;

  // Marked positions, with the first marked one from each word on, so that the next mark after
  // any position is found in constant time.
  struct Marks {
    Marks() = default;
    explicit Marks(const Row& row) : bits(row) {
      firstFromWord[kRowWords] = kNowhere;
      for (std::size_t w = kRowWords; w-- > 0;) {
        firstFromWord[w] = bits[w] != 0 ? 64 * w + static_cast<std::size_t>(std::countr_zero(bits[w]))
                                        : firstFromWord[w + 1];
      }
    }

    std::size_t NextAt(std::size_t from) const {
      const std::size_t w = from / 64;
      const std::uint64_t rest = bits[w] & (~std::uint64_t{0} << (from % 64));
      return rest != 0 ? 64 * w + static_cast<std::size_t>(std::countr_zero(rest))
                       : firstFromWord[w + 1];
    }

    Row bits{};
    std::array<std::size_t, kRowWords + 1> firstFromWord{};
  };

  // Bit j of the result is bit j + by of the row (by from 1 to 63); past the row the bits are
  // clear.
  static Row Shifted(const Row& row, unsigned by) {
    Row shifted{};
    for (std::size_t w = 0; w < kRowWords; ++w) {
      shifted[w] = row[w] >> by;
      if (w + 1 < kRowWords) {
        shifted[w] |= row[w + 1] << (64 - by);
      }
    }
    return shifted;
  }

  static Row And(const Row& a, const Row& b) {
    Row both{};
    for (std::size_t w = 0; w < kRowWords; ++w) {
      both[w] = a[w] & b[w];
    }
    return both;
  }

  static Row Filled(std::uint64_t word) {
    Row row;
    row.fill(word);
    return row;
  }

  Marks zeroByte_;
  Marks spaceByte_;
  Marks doubleQuestionByte_;
  // Units start at positions of one parity: one set of marks for each.
  std::array<Marks, 2> zeroUnit_;
  std::array<Marks, 2> spaceUnit_;
  std::array<Marks, 2> doubleQuestionUnit_;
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
  CleanControls(copy, AsciiCleaning());
}

std::string ReadBlockPrefixText(RawTextBlock block) { return PackedReading(block); }

void CollectPrintableRuns(WorkCopy& copy) {
  // Collect: printable bytes, and after the first of them the controls a run keeps; any other
  // control ends a run with a zero byte.
  WorkCopy runs{};
  const std::size_t write = CollectRunBytes(copy, runs);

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
  for (std::size_t i = 0; i < write;) {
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
    if (choice.step == 1) {
      const std::size_t count = std::min(choice.end - i, chosen.size() - chosenCount);
      std::memcpy(chosen.data() + chosenCount, runs.data() + i, count);
      chosenCount += count;
    } else {
      for (std::size_t k = i; k < choice.end; k += choice.step) {
        append(runs[k]);
      }
    }
    i = choice.end + 1;
  }

  // Write back.
  std::fill_n(copy.begin(), kRawTextBlockSize, std::uint8_t{0});
  std::copy_n(chosen.begin(), chosenCount, copy.begin());
}

namespace {

// Appends the text of one block: a block that is plainly text gives its reading, any other is
// judged by its bytes. There a cleaned or collected copy holds bytes below 128 only, so its
// one-byte reading is its bytes as they are.
void AppendBlockText(RawTextBlock block, int flag, std::uint64_t fileSectors, std::string& out) {
  if (IsUniformBlock(block)) {
    return;
  }
  WorkCopy copy = MakeWorkCopy(block);
  const std::optional<PlainTextReading> reading = FindPlainTextReading(block);
  // The compound file's own tables, its header, FAT, DIFAT and directory: read as text, a FAT
  // whose entries count up becomes a run of punctuation and digits, a directory its stream names.
  // None of them is plainly text, and plain text is never taken for one.
  if (!reading && (HasHeaderShape(block) || HasFatSectorShape(block, fileSectors) ||
                   HasDirectorySectorShape(block))) {
    return;
  }
  if (reading) {
    if (reading->encoding == PlainTextReading::Encoding::kUtf16) {
      out += platform::Utf16LeToUtf8(copy.data(), reading->byteCount);
    } else {
      CleanControls(copy, Windows1252Cleaning());
      out += platform::Windows1252ToUtf8(
          std::string_view(reinterpret_cast<const char*>(copy.data()), reading->byteCount));
    }
    return;
  }
  // Neither reading is plainly text: the block is judged by its bytes.
  if (IsBinaryBlock(block)) {
    if (flag == 0) {
      return;
    }
    CollectPrintableRuns(copy);
    const std::string_view runs(reinterpret_cast<const char*>(copy.data()),
                                BytesBeforeZero(copy.data(), kWorkCopySize));
    // The runs of compressed data are noise, unless text shares the block and its words show.
    // The byte count is the dearest test, so it comes last.
    if (runs.empty() || (!RunsReadAsWords(runs) && HasCompressedByteSpread(block))) {
      return;
    }
    out += runs;
    return;
  }
  // The lengths decide; only the reading taken is formed. Every byte of the one-byte reading and
  // of the packed one is a character.
  const WideMeasure wide = MeasureUtf16Reading(copy);
  const std::size_t packedLength = CountPackedBytes(block);
  const std::size_t ansiLength = BytesBeforeZero(copy.data(), kRawTextBlockSize);
  // The one-byte reading wins every tie, and the UTF-16 reading a tie with the packed one.
  if (packedLength > ansiLength && packedLength > wide.length) {
    out += PackedReading(block);
  } else if (wide.length > ansiLength) {
    out += platform::Utf16LeToUtf8(copy.data(), wide.byteCount);
  } else {
    CleanControlBytes(copy);
    out.append(reinterpret_cast<const char*>(copy.data()), ansiLength);
  }
}

// Takes every "]", backspace and marker out of the text from `from` on, in that order: "]" goes
// first, since it may split the marker.
void RemoveUnwanted(std::string& text, std::size_t from) {
  const std::string_view tail = std::string_view(text).substr(from);
  // The marker starts with "~": without any of these three there is nothing to take out.
  if (tail.find(']') == std::string_view::npos && tail.find('\b') == std::string_view::npos &&
      tail.find('~') == std::string_view::npos) {
    return;
  }
  std::string block = text.substr(from);
  RemoveEvery(block, "]");
  RemoveEvery(block, "\b");
  RemoveEvery(block, kMarker);
  text.replace(from, std::string::npos, block);
}

}  // namespace

std::string ExtractBlockText(RawTextBlock block, int flag, std::uint64_t fileSectors) {
  std::string text;
  AppendBlockText(block, flag, fileSectors, text);
  return text;
}

void ExtractBufferText(std::span<const std::uint8_t> bytes, int flag, std::uint64_t fileSectors,
                       platform::File& file) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t offset = 0; bytes.size() - offset >= kRawTextBlockSize;
       offset += kRawTextBlockSize) {
    const std::size_t start = text.size();
    AppendBlockText(bytes.subspan(offset).first<kRawTextBlockSize>(), flag, fileSectors, text);
    RemoveUnwanted(text, start);
  }
  if (!text.empty()) {
    // The texts of the buffer's blocks go out in one write; a failed write loses them only, and
    // what was written before stays.
    static_cast<void>(file.Write(text));
  }
}

}  // namespace wexolt
