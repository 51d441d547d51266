#include "salvage/doc/plain_text_reading.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/character_kind.h"
#include "platform/text_encoding.h"
#include "salvage/doc/vector_scan.h"

namespace wexolt {

namespace {

using platform::CharacterKind;

// A reading reaching past half the block is long; a shorter one only when nothing but the zeros
// that pad a block after the last text of a stream follow it, and it has this many characters.
constexpr std::size_t kLongSpan = kRawTextBlockSize / 2;
constexpr std::size_t kShortestPaddedText = 16;

// A share of a reading's characters or units: `parts` in every `of`.
struct Share {
  std::size_t parts;
  std::size_t of;
};

// Whether the count is at most, or at least, that share of the total; multiplied out, so that no
// rounding moves the border.
constexpr bool AtMost(std::size_t count, Share share, std::size_t total) {
  return share.of * count <= share.parts * total;
}
constexpr bool AtLeast(std::size_t count, Share share, std::size_t total) {
  return share.of * count >= share.parts * total;
}

// What text is made of: few characters that are not text, mostly letters and digits, and now
// and then a space or punctuation mark between the words.
constexpr Share kMostNotText{1, 16};
constexpr Share kLeastWordCharacters{5, 8};
constexpr Share kLeastBreaks{1, 32};
// The units of a UTF-16 reading made of two printable ASCII bytes.
constexpr Share kMostAsciiPairs{1, 3};

// The counts of a reading's kinds, each in 16 bits of one sum, so that a character costs one
// addition: not text, letters and digits, spaces and punctuation.
constexpr unsigned kNotTextShift = 0;
constexpr unsigned kWordShift = 16;
constexpr unsigned kBreakShift = 32;

constexpr std::uint64_t TallyOf(CharacterKind kind) {
  switch (kind) {
    case CharacterKind::kNotText:
      return std::uint64_t{1} << kNotTextShift;
    case CharacterKind::kWord:
      return std::uint64_t{1} << kWordShift;
    case CharacterKind::kSpace:
    case CharacterKind::kPunctuation:
      return std::uint64_t{1} << kBreakShift;
  }
  return 0;
}

constexpr std::array<std::uint64_t, 4> kTallyOfKind = {
    TallyOf(CharacterKind::kNotText), TallyOf(CharacterKind::kSpace),
    TallyOf(CharacterKind::kPunctuation), TallyOf(CharacterKind::kWord)};

std::uint64_t TallyOfCharacter(char32_t codePoint) {
  return kTallyOfKind[static_cast<std::size_t>(platform::KindOfCharacter(codePoint))];
}

struct Tally {
  std::size_t characters = 0;
  std::uint64_t sums = 0;

  std::size_t Count(unsigned shift) const { return (sums >> shift) & 0xFFFF; }

  bool IsText() const {
    return characters > 0 && AtMost(Count(kNotTextShift), kMostNotText, characters) &&
           AtLeast(Count(kWordShift), kLeastWordCharacters, characters) &&
           AtLeast(Count(kBreakShift), kLeastBreaks, characters);
  }

  std::size_t TextCharacters() const { return characters - Count(kNotTextShift); }
};

bool OnlyZerosFrom(RawTextBlock block, std::size_t from) {
  for (std::size_t i = from; i < block.size(); ++i) {
    if (block[i] != 0) {
      return false;
    }
  }
  return true;
}

bool IsLong(RawTextBlock block, std::size_t spanBytes, std::size_t characters) {
  return spanBytes > kLongSpan ||
         (characters >= kShortestPaddedText && OnlyZerosFrom(block, spanBytes));
}

struct Judged {
  bool text = false;
  std::size_t textCharacters = 0;
  std::size_t byteCount = 0;
};

Judged JudgeWindows1252(RawTextBlock block) {
  static const auto kTallyOfByte = [] {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
      table[b] = TallyOfCharacter(platform::Windows1252CodePoint(static_cast<std::uint8_t>(b)));
    }
    return table;
  }();
  const auto* zero =
      static_cast<const std::uint8_t*>(std::memchr(block.data(), 0, block.size()));
  const std::size_t span =
      zero == nullptr ? block.size() : static_cast<std::size_t>(zero - block.data());
  if (!IsLong(block, span, span)) {
    return {};
  }
  Tally tally{span, 0};
  for (std::size_t i = 0; i < span; ++i) {
    tally.sums += kTallyOfByte[block[i]];
  }
  return {tally.IsText(), tally.TextCharacters(), span};
}

char16_t UnitAt(RawTextBlock block, std::size_t index) {
  return static_cast<char16_t>(block[2 * index] | (block[2 * index + 1] << 8));
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The units one by one, a pair of surrogates read as one character.
Tally TallyWithSurrogates(RawTextBlock block, std::size_t units) {
  Tally tally;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = UnitAt(block, i);
    ++tally.characters;
    if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(UnitAt(block, i + 1))) {
      const char32_t low = UnitAt(block, ++i);
      tally.sums += TallyOfCharacter(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00));
    } else {
      tally.sums += TallyOfCharacter(unit);  // a lone surrogate is not text
    }
  }
  return tally;
}

// The units before the first zero unit, and how many of them are two printable ASCII bytes.
struct UnitScan {
  std::size_t units = 0;
  std::size_t asciiPairs = 0;
};

UnitScan ScanUnits(RawTextBlock block) {
  constexpr std::size_t kUnits = kRawTextBlockSize / 2;
  UnitScan scan;
#if defined(WEXOLT_SSE2_SCAN)
  // Eight units at a time: bit 2k of each mask stands for the low byte of unit k, bit 2k + 1 for
  // its high byte.
  const __m128i zero = _mm_setzero_si128();
  // Moved by 0x60, the bytes 0x20 to 0x7E are the lowest signed values, up to 0xDE.
  const __m128i toSigned = _mm_set1_epi8(static_cast<char>(0x60));
  const __m128i printableLimit = _mm_set1_epi8(static_cast<char>(0x7F + 0x60));
  for (std::size_t at = 0; at < kRawTextBlockSize; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + at));
    auto zeroUnits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, zero)));
    const auto printable = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmplt_epi8(_mm_add_epi8(chunk, toSigned), printableLimit)));
    unsigned pairs = printable & (printable >> 1) & 0x5555u;
    if (zeroUnits != 0) {
      const auto before = static_cast<unsigned>(std::countr_zero(zeroUnits));
      pairs &= (1u << before) - 1;
      scan.asciiPairs += static_cast<std::size_t>(std::popcount(pairs));
      scan.units = (at + before) / 2;
      return scan;
    }
    scan.asciiPairs += static_cast<std::size_t>(std::popcount(pairs));
  }
  scan.units = kUnits;
#else
  const auto IsPrintableAscii = [](std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; };
  while (scan.units < kUnits && UnitAt(block, scan.units) != 0) {
    scan.asciiPairs +=
        IsPrintableAscii(block[2 * scan.units]) & IsPrintableAscii(block[2 * scan.units + 1]);
    ++scan.units;
  }
#endif
  return scan;
}

Judged JudgeUtf16(RawTextBlock block) {
  const UnitScan scan = ScanUnits(block);
  const std::size_t units = scan.units;
  // A pair of surrogates is one character, so a reading has at most as many characters as units.
  if (!IsLong(block, 2 * units, units)) {
    return {};
  }
  // One-byte text taken two bytes at a time reads as ideographs; real UTF-16 text of any script
  // has few units made of two printable ASCII bytes (ideographs about one in five), and a short
  // one-byte text that runs into binary data before the padding still gives more than a third.
  if (!AtMost(scan.asciiPairs, kMostAsciiPairs, units)) {
    return {};
  }
  const auto& kinds = platform::BasicPlaneKinds();
  Tally tally{units, 0};
  bool surrogates = false;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = UnitAt(block, i);
    tally.sums += kTallyOfKind[static_cast<std::size_t>(kinds[unit])];
    surrogates |= IsSurrogate(unit);
  }
  if (surrogates) {
    tally = TallyWithSurrogates(block, units);
    if (!IsLong(block, 2 * units, tally.characters)) {
      return {};
    }
  }
  return {tally.IsText(), tally.TextCharacters(), 2 * units};
}

}  // namespace

std::optional<PlainTextReading> FindPlainTextReading(RawTextBlock block) {
  const Judged oneByte = JudgeWindows1252(block);
  // No UTF-16 reading has more characters than the block has units.
  if (oneByte.text && oneByte.textCharacters >= kRawTextBlockSize / 2) {
    return PlainTextReading{PlainTextReading::Encoding::kWindows1252, oneByte.byteCount};
  }
  const Judged wide = JudgeUtf16(block);
  if (wide.text && (!oneByte.text || wide.textCharacters > oneByte.textCharacters)) {
    return PlainTextReading{PlainTextReading::Encoding::kUtf16, wide.byteCount};
  }
  if (oneByte.text) {
    return PlainTextReading{PlainTextReading::Encoding::kWindows1252, oneByte.byteCount};
  }
  return std::nullopt;
}

}  // namespace wexolt
