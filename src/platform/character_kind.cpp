#include "platform/character_kind.h"

#include <array>
#include <cstddef>

namespace wexolt::platform {

namespace {

struct KindRange {
  char32_t first;
  char32_t last;
  CharacterKind kind;
};

constexpr CharacterKind kSpace = CharacterKind::kSpace;
constexpr CharacterKind kPunctuation = CharacterKind::kPunctuation;
constexpr CharacterKind kWord = CharacterKind::kWord;

// The basic plane; whatever lies outside these ranges is not text. Only the blocks of scripts
// and signs that running text uses are listed, so that arbitrary 16-bit values mostly fall
// outside them.
constexpr KindRange kBasicPlane[] = {
    {0x0009, 0x000D, kSpace},  // tab, line feed, line break, page break, carriage return
    {0x0020, 0x0020, kSpace},
    {0x0021, 0x002F, kPunctuation},
    {0x0030, 0x0039, kWord},
    {0x003A, 0x0040, kPunctuation},
    {0x0041, 0x005A, kWord},
    {0x005B, 0x0060, kPunctuation},
    {0x0061, 0x007A, kWord},
    {0x007B, 0x007E, kPunctuation},
    {0x00A0, 0x00A0, kSpace},
    {0x00A1, 0x00BF, kPunctuation},
    {0x00C0, 0x00D6, kWord},
    {0x00D7, 0x00D7, kPunctuation},
    {0x00D8, 0x00F6, kWord},
    {0x00F7, 0x00F7, kPunctuation},
    {0x00F8, 0x058F, kWord},  // Latin, IPA, combining marks, Greek, Cyrillic, Armenian
    {0x0590, 0x06FF, kWord},  // Hebrew, Arabic
    {0x0900, 0x0DFF, kWord},  // the scripts of India and Sri Lanka
    {0x0E00, 0x0EFF, kWord},  // Thai, Lao
    {0x10A0, 0x10FF, kWord},  // Georgian
    {0x1100, 0x11FF, kWord},  // Hangul letters
    {0x1E00, 0x1FFF, kWord},  // Latin with marks, polytonic Greek
    {0x2000, 0x200A, kSpace},
    {0x200B, 0x2027, kPunctuation},  // dashes, quotes, bullets, ellipsis
    {0x2028, 0x2029, kSpace},
    {0x202A, 0x202E, kPunctuation},
    {0x202F, 0x202F, kSpace},
    {0x2030, 0x205E, kPunctuation},
    {0x205F, 0x205F, kSpace},
    {0x2060, 0x206F, kPunctuation},
    {0x2070, 0x209F, kWord},         // superscripts and subscripts
    {0x20A0, 0x20CF, kPunctuation},  // currency
    {0x2100, 0x214F, kPunctuation},  // letter-like symbols
    {0x2150, 0x218F, kWord},         // fractions, Roman numerals
    {0x2190, 0x23FF, kPunctuation},  // arrows, mathematical and technical signs
    {0x2460, 0x24FF, kWord},         // enclosed numbers and letters
    {0x2500, 0x27BF, kPunctuation},  // box drawing, shapes, symbols, dingbats
    {0x2E00, 0x2E7F, kPunctuation},
    {0x3000, 0x3000, kSpace},
    {0x3001, 0x303F, kPunctuation},  // ideographic punctuation
    {0x3040, 0x30FF, kWord},         // kana
    {0x3130, 0x318F, kWord},         // Hangul letters for compatibility
    {0x3400, 0x4DBF, kWord},         // ideographs
    {0x4E00, 0x9FFF, kWord},
    {0xAC00, 0xD7A3, kWord},  // Hangul syllables
    {0xF900, 0xFAFF, kWord},  // compatibility ideographs
    {0xFB00, 0xFB4F, kWord},  // ligatures
    {0xFF01, 0xFF0F, kPunctuation},  // full-width forms
    {0xFF10, 0xFF19, kWord},
    {0xFF1A, 0xFF20, kPunctuation},
    {0xFF21, 0xFF3A, kWord},
    {0xFF3B, 0xFF40, kPunctuation},
    {0xFF41, 0xFF5A, kWord},
    {0xFF5B, 0xFF65, kPunctuation},
    {0xFF66, 0xFF9F, kWord},  // half-width kana
};

}  // namespace

// One kind per code point, so that a character is judged by one look-up.
const std::array<CharacterKind, kBasicPlaneSize>& BasicPlaneKinds() {
  static const auto kinds = [] {
    std::array<CharacterKind, kBasicPlaneSize> table{};  // all kNotText
    for (const KindRange& range : kBasicPlane) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        table[c] = range.kind;
      }
    }
    return table;
  }();
  return kinds;
}

CharacterKind KindOfCharacter(char32_t codePoint) {
  if (codePoint < kBasicPlaneSize) {
    return BasicPlaneKinds()[codePoint];
  }
  if (codePoint >= 0x1F000 && codePoint <= 0x1FAFF) {
    return kPunctuation;  // emoji and other pictographs
  }
  // Historic scripts, mathematical letters, the rarer ideographs.
  return codePoint <= 0x3FFFF ? kWord : CharacterKind::kNotText;
}

}  // namespace wexolt::platform
