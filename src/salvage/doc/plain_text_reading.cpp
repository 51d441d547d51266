#include "salvage/doc/plain_text_reading.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/character_kind.h"
#include "platform/text_encoding.h"

namespace wexolt {

namespace {

using platform::CharacterKind;

// A reading reaching past half the block is long; a shorter one only when nothing but the zeros
// that pad a block after the last text of a stream follow it, and it has this many characters.
constexpr std::size_t kLongSpan = kRawTextBlockSize / 2;
constexpr std::size_t kShortestPaddedText = 16;

// What a reading is made of.
struct Tally {
  std::size_t characters = 0;
  std::size_t notText = 0;
  std::size_t words = 0;   // letters, digits, marks
  std::size_t breaks = 0;  // spaces and punctuation

  void Add(CharacterKind kind) {
    ++characters;
    notText += kind == CharacterKind::kNotText ? 1 : 0;
    words += kind == CharacterKind::kWord ? 1 : 0;
    breaks += kind == CharacterKind::kSpace || kind == CharacterKind::kPunctuation ? 1 : 0;
  }

  bool IsText() const {
    return characters > 0 && 16 * notText <= characters && 8 * words >= 5 * characters &&
           32 * breaks >= characters;
  }

  std::size_t TextCharacters() const { return characters - notText; }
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

CharacterKind KindOfWindows1252Byte(std::uint8_t byte) {
  static const auto kinds = [] {
    std::array<CharacterKind, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
      table[b] = platform::KindOfCharacter(platform::Windows1252CodePoint(static_cast<std::uint8_t>(b)));
    }
    return table;
  }();
  return kinds[byte];
}

struct Judged {
  bool text = false;
  std::size_t textCharacters = 0;
  std::size_t byteCount = 0;
};

Judged JudgeWindows1252(RawTextBlock block) {
  const void* zero = std::memchr(block.data(), 0, block.size());
  const std::size_t span = zero == nullptr
                               ? block.size()
                               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - block.data());
  if (!IsLong(block, span, span)) {
    return {};
  }
  Tally tally;
  for (std::size_t i = 0; i < span; ++i) {
    tally.Add(KindOfWindows1252Byte(block[i]));
  }
  return {tally.IsText(), tally.TextCharacters(), span};
}

char16_t UnitAt(RawTextBlock block, std::size_t index) {
  return static_cast<char16_t>(block[2 * index] | (block[2 * index + 1] << 8));
}

Judged JudgeUtf16(RawTextBlock block) {
  constexpr std::size_t kUnits = kRawTextBlockSize / 2;
  std::size_t units = 0;
  while (units < kUnits && UnitAt(block, units) != 0) {
    ++units;
  }
  // A pair of surrogates is one character; the count of characters is at most that of units,
  // and only a long span is worth the tally.
  if (2 * units <= kLongSpan && (units < kShortestPaddedText || !OnlyZerosFrom(block, 2 * units))) {
    return {};
  }
  Tally tally;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = UnitAt(block, i);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < units && UnitAt(block, i + 1) >= 0xDC00 && UnitAt(block, i + 1) <= 0xDFFF) {
      const char32_t low = UnitAt(block, ++i);
      tally.Add(platform::KindOfCharacter(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00)));
    } else {
      tally.Add(platform::KindOfCharacter(unit));  // a lone surrogate is not text
    }
  }
  if (!IsLong(block, 2 * units, tally.characters)) {
    return {};
  }
  return {tally.IsText(), tally.TextCharacters(), 2 * units};
}

}  // namespace

std::optional<PlainTextReading> FindPlainTextReading(RawTextBlock block) {
  const Judged oneByte = JudgeWindows1252(block);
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
