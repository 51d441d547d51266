// The printable runs of a binary block, found with bit masks of 64 bytes at a time; the masks are
// made sixteen bytes at a time with SSE2 where the target has it.

#include "salvage/doc/printable_runs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "salvage/doc/vector_scan.h"

namespace wexolt {

namespace {

using namespace text_bytes;

// The controls a printable run keeps; any other byte below the space ends the run.
constexpr bool StaysInRun(std::uint8_t byte) {
  return byte == kBell || byte == kTab || byte == kLineFeed || byte == kCarriageReturn ||
         byte == kSpace;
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

}  // namespace wexolt
