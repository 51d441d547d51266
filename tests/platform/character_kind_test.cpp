/*
 * Checks KindOfCharacter against a hand-picked table of code points from many scripts, sorted into
 * letters and digits, white space, punctuation and symbols, and what is not text. Each code point
 * in the basic plane is also looked up in the BasicPlaneKinds table, so the function and the table
 * must agree on it.
 */
#include "platform/character_kind.h"

#include <gtest/gtest.h>

#include <vector>

namespace wexolt::platform {
namespace {

// One expected answer: a code point and the kind it must be given.
struct KindCase {
  char32_t codePoint;
  CharacterKind kind;
};

TEST(KindOfCharacter, TellsLettersSpacesAndPunctuationOfEveryScriptFromWhatIsNotText) {
  // Digits count as word characters, while the fraction '½' counts as punctuation rather than with
  // the digits.
  const std::vector<KindCase> cases = {
      // Letters and digits: ASCII, accented Latin, Polish, Greek, Cyrillic, Hebrew, Arabic,
      // Devanagari, Thai, kana, ideographs, Hangul, full-width, beyond the basic plane.
      {U'a', CharacterKind::kWord}, {U'Z', CharacterKind::kWord}, {U'7', CharacterKind::kWord},
      {U'ß', CharacterKind::kWord}, {U'é', CharacterKind::kWord}, {U'Ł', CharacterKind::kWord},
      {U'Ω', CharacterKind::kWord}, {U'ж', CharacterKind::kWord}, {U'ש', CharacterKind::kWord},
      {U'ب', CharacterKind::kWord}, {U'क', CharacterKind::kWord}, {U'ก', CharacterKind::kWord},
      {U'の', CharacterKind::kWord}, {U'中', CharacterKind::kWord}, {U'한', CharacterKind::kWord},
      {U'Ａ', CharacterKind::kWord}, {U'½', CharacterKind::kPunctuation},
      {0x20000, CharacterKind::kWord},
      // White space of every width.
      {U' ', CharacterKind::kSpace}, {U'\t', CharacterKind::kSpace}, {U'\r', CharacterKind::kSpace},
      {0x0B, CharacterKind::kSpace}, {0x0C, CharacterKind::kSpace}, {0xA0, CharacterKind::kSpace},
      {0x2009, CharacterKind::kSpace}, {0x3000, CharacterKind::kSpace},
      // Punctuation and symbols.
      {U'.', CharacterKind::kPunctuation}, {U'’', CharacterKind::kPunctuation},
      {U'„', CharacterKind::kPunctuation}, {U'«', CharacterKind::kPunctuation},
      {U'–', CharacterKind::kPunctuation}, {U'—', CharacterKind::kPunctuation},
      {U'…', CharacterKind::kPunctuation}, {U'€', CharacterKind::kPunctuation},
      {U'™', CharacterKind::kPunctuation}, {U'。', CharacterKind::kPunctuation},
      {0x1F600, CharacterKind::kPunctuation},
      // Not text: controls, surrogates, private use, unassigned and non-characters.
      {0x00, CharacterKind::kNotText}, {0x07, CharacterKind::kNotText},
      {0x1F, CharacterKind::kNotText}, {0x7F, CharacterKind::kNotText},
      {0x80, CharacterKind::kNotText}, {0x9F, CharacterKind::kNotText},
      {0xD800, CharacterKind::kNotText}, {0xDFFF, CharacterKind::kNotText},
      {0xE000, CharacterKind::kNotText}, {0xF8FF, CharacterKind::kNotText},
      {0xFFFE, CharacterKind::kNotText}, {0xFFFF, CharacterKind::kNotText},
      {0xF0000, CharacterKind::kNotText}, {0x10FFFF, CharacterKind::kNotText},
  };
  for (const KindCase& c : cases) {
    // The trace prints the code point in hex, so a failure names the case it came from.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.codePoint));
    EXPECT_EQ(KindOfCharacter(c.codePoint), c.kind);
    // Only code points below kBasicPlaneSize index the table; 0x20000 and the others beyond it are
    // checked through the function alone.
    if (c.codePoint < kBasicPlaneSize) {
      EXPECT_EQ(BasicPlaneKinds()[c.codePoint], c.kind);
    }
  }
}

}  // namespace
}  // namespace wexolt::platform
