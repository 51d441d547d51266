/*
 * Tests the conversions between UTF-8, Windows-1252 and UTF-16LE, plus CountCharacters and
 * RepairUtf8. Inputs that may be malformed go through Utf8ToWindows1252Exact or an exactly sized
 * vector, so a read past the end shows under AddressSanitizer. The cases pin the rule the
 * conversions share: each malformed sequence, as far as its bad bytes run, counts as one character
 * and becomes one "?" or one replacement character. CountCharacters is checked to agree with the
 * size of the converted output.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt::platform {
namespace {

// Copies the text into a heap block of exactly its size, so that AddressSanitizer catches a
// read of even one byte past the end (a std::string keeps a terminator and spare room behind).
std::string Utf8ToWindows1252Exact(std::string_view text) {
  // For empty text make_unique<char[]>(0) still yields a valid pointer, and a view of size zero
  // never reads through it.
  const auto block = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), block.get());
  return Utf8ToWindows1252(std::string_view(block.get(), text.size()));
}

std::string Utf8Of(char32_t codePoint) {
  std::string text;
  AppendUtf8(text, codePoint);
  return text;
}

// ---------------------------------------------------------------------------------------------
// AppendUtf8

struct CodePointCase {
  char32_t codePoint;
  std::string_view utf8;
};

// The cases sit on both sides of each length limit (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000) and on
// both sides of the surrogate gap (0xD7FF and 0xE000), up to the last code point 0x10FFFF.
TEST(TextEncodingAppendUtf8, EncodesEachLengthAtItsBoundaries) {
  const CodePointCase cases[] = {
      {0x0000, std::string_view("\0", 1)},
      {0x0041, "A"},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x00E9, "\xC3\xA9"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const CodePointCase& c : cases) {
    EXPECT_EQ(Utf8Of(c.codePoint), c.utf8)
        << "U+" << std::hex << static_cast<std::uint32_t>(c.codePoint);
  }
}

TEST(TextEncodingAppendUtf8, ReplacesSurrogatesAndValuesBeyondUnicode) {
  const std::string replacement = "\xEF\xBF\xBD";
  // Both ends of the surrogate range and the first value past 0x10FFFF are tried, up to the full
  // 32-bit value, and each gives the three bytes of U+FFFD.
  for (const char32_t codePoint : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0x7FFFFFFFu,
                                   0xFFFFFFFFu}) {
    EXPECT_EQ(Utf8Of(codePoint), replacement) << std::hex << static_cast<std::uint32_t>(codePoint);
  }
}

// Both calls must append after "ab". The literal is split so that "c" is not read as a further hex
// digit of the escape before it.
TEST(TextEncodingAppendUtf8, AppendsAfterExistingText) {
  std::string text = "ab";
  AppendUtf8(text, 0x20AC);
  AppendUtf8(text, U'c');
  EXPECT_EQ(text, "ab\xE2\x82\xAC" "c");
}

// ---------------------------------------------------------------------------------------------
// Windows1252ToUtf8

TEST(TextEncodingWindows1252ToUtf8, MapsEveryByteOfTheCodePagesOwnRange) {
  // UTF-8 of the bytes 0x80 to 0x9F; the five undefined ones become C1 controls.
  const std::string_view expected[32] = {
      "\xE2\x82\xAC", "\xC2\x81",     "\xE2\x80\x9A", "\xC6\x92",      // 80 EUR 81 82 83
      "\xE2\x80\x9E", "\xE2\x80\xA6", "\xE2\x80\xA0", "\xE2\x80\xA1",  // 84 85 86 87
      "\xCB\x86",     "\xE2\x80\xB0", "\xC5\xA0",     "\xE2\x80\xB9",  // 88 89 8A 8B
      "\xC5\x92",     "\xC2\x8D",     "\xC5\xBD",     "\xC2\x8F",      // 8C 8D 8E 8F
      "\xC2\x90",     "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C",  // 90 91 92 93
      "\xE2\x80\x9D", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94",  // 94 95 96 97
      "\xCB\x9C",     "\xE2\x84\xA2", "\xC5\xA1",     "\xE2\x80\xBA",  // 98 99 9A 9B
      "\xC5\x93",     "\xC2\x9D",     "\xC5\xBE",     "\xC5\xB8",      // 9C 9D 9E 9F
  };
  // 0x80 + i runs over 0x80 to 0x9F, the only range where Windows-1252 differs from Latin-1; the
  // cast to char keeps the byte value.
  for (int i = 0; i < 32; ++i) {
    const std::string byte(1, static_cast<char>(0x80 + i));
    EXPECT_EQ(Windows1252ToUtf8(byte), expected[i]) << "byte 0x" << std::hex << 0x80 + i;
  }
}

TEST(TextEncodingWindows1252ToUtf8, KeepsAsciiAndLatin1Values) {
  EXPECT_EQ(Windows1252ToUtf8(""), "");
  // The explicit length keeps the embedded NUL, where a plain literal would end.
  EXPECT_EQ(Windows1252ToUtf8(std::string_view("a\0~\x7F", 4)), std::string_view("a\0~\x7F", 4));
  EXPECT_EQ(Windows1252ToUtf8("\xA0"), "\xC2\xA0");
  EXPECT_EQ(Windows1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Windows1252ToUtf8("\xBF\xC0\xFF"), "\xC2\xBF\xC3\x80\xC3\xBF");
}

// ---------------------------------------------------------------------------------------------
// Utf8ToWindows1252

TEST(TextEncodingUtf8ToWindows1252, EveryByteSurvivesARoundTrip) {
  // All 256 bytes must come back. The five undefined bytes, sent out as C1 controls, must
  // therefore map back to themselves, while other C1 controls become "?", as the next test shows.
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    EXPECT_EQ(Utf8ToWindows1252Exact(Windows1252ToUtf8(byte)), byte) << "byte " << value;
  }
}

TEST(TextEncodingUtf8ToWindows1252, TurnsCharactersTheCodePageLacksIntoQuestionMarks) {
  EXPECT_EQ(Utf8ToWindows1252Exact("\xC2\x80"), "?");          // U+0080: 0x80 holds the euro
  EXPECT_EQ(Utf8ToWindows1252Exact("\xC2\x9F"), "?");          // U+009F: 0x9F holds Y diaeresis
  EXPECT_EQ(Utf8ToWindows1252Exact("\xC4\x80"), "?");          // U+0100, just past Latin-1
  EXPECT_EQ(Utf8ToWindows1252Exact("a\xE4\xB8\xAD" "b"), "a?b");  // a CJK ideograph
  EXPECT_EQ(Utf8ToWindows1252Exact("\xEF\xBF\xBD"), "?");      // the replacement character
  EXPECT_EQ(Utf8ToWindows1252Exact("\xF0\x9F\x98\x80!"), "?!");  // a four-byte character
}

struct MalformedCase {
  const char* what;
  std::string_view utf8;
  std::string_view expected;
};

// A worked case: in "\xE2\xC3\xA9", the cut E2 becomes one "?" because C3 cannot continue it, and
// C3 A9 then converts to E9. The five-byte form gives five "?" because F8 never starts a sequence
// and each continuation byte after it stands alone.
TEST(TextEncodingUtf8ToWindows1252, TurnsEachMalformedSequenceIntoOneQuestionMark) {
  const MalformedCase cases[] = {
      {"lone continuation byte", "a\x80z", "a?z"},
      {"two stray continuation bytes", "\xBF\x80", "??"},
      {"byte that never starts a sequence", "\xF8|\xFE|\xFF", "?|?|?"},
      {"two-byte lead at the end", "ok\xC3", "ok?"},
      {"three-byte sequence cut at the end", "\xE2\x82", "?"},
      {"four-byte sequence cut at the end", "\xF0\x9F\x98", "?"},
      {"truncated sequence before ASCII", "\xE2\x82" "A", "?A"},
      {"truncated sequence before a valid one", "\xE2\xC3\xA9", "?\xE9"},
      {"overlong slash in two bytes", "\xC0\xAF", "?"},
      {"overlong with C1 lead", "\xC1\xBF", "?"},
      {"overlong in three bytes", "\xE0\x80\xAF", "?"},
      {"overlong euro in four bytes", "\xF0\x82\x82\xAC", "?"},
      {"encoded high surrogate", "\xED\xA0\x80", "?"},
      {"encoded low surrogate", "\xED\xBF\xBF", "?"},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"lead byte F5", "\xF5\x80\x80\x80", "?"},
      {"lead byte F7 at the maximum", "\xF7\xBF\xBF\xBF", "?"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", "?????"},
      {"mixed good and bad", "a\xC3\xA9" "b\xFF" "c\xE2\x82\xAC", "a\xE9" "b?c\x80"},
  };
  for (const MalformedCase& c : cases) {
    EXPECT_EQ(Utf8ToWindows1252Exact(c.utf8), c.expected) << c.what;
  }
}

// The mixed case counts a, the cut E2 82, A and the stray FF as four. The five-byte form must
// count as many characters as the "?" its conversion yields, which is five.
TEST(TextEncodingCountCharacters, CountsCodePointsAndEachMalformedSequenceOnce) {
  EXPECT_EQ(CountCharacters(""), 0u);
  EXPECT_EQ(CountCharacters("report.doc"), 10u);
  EXPECT_EQ(CountCharacters("\xC3\xA9t\xC3\xA9"), 3u);          // "été"
  EXPECT_EQ(CountCharacters("\xE2\x82\xAC\xF0\x9F\x98\x80"), 2u);  // euro sign, emoji
  // Each malformed sequence is one character, just as it becomes one "?" when converted.
  EXPECT_EQ(CountCharacters("a\xE2\x82" "A\xFF"), 4u);
  EXPECT_EQ(CountCharacters("\xF8\x88\x80\x80\x80"), Utf8ToWindows1252("\xF8\x88\x80\x80\x80").size());
}

TEST(TextEncodingUtf8ToWindows1252, StopsAtTheEndOfTheViewNotTheEndOfTheBuffer) {
  // The bytes after the view would complete the euro sign; they must not be read.
  const std::string buffer = "\xE2\x82\xAC";
  // The view ends after two bytes of the three-byte sequence, so it must come out as one cut
  // sequence, "?", not the euro sign.
  EXPECT_EQ(Utf8ToWindows1252(std::string_view(buffer.data(), 2)), "?");
  EXPECT_EQ(Utf8ToWindows1252(std::string_view(buffer.data(), 0)), "");
}

TEST(TextEncodingUtf8ToWindows1252, SurvivesRandomBytes) {
  std::mt19937 random(1252);  // fixed seed: a failure must be repeatable
  std::uniform_int_distribution<int> byteValue(0, 255);
  // Lengths run from 0 to 24 bytes, the empty input included, and each byte takes any of the 256
  // values.
  std::uniform_int_distribution<std::size_t> length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(length(random), '\0');
    for (char& byte : bytes) byte = static_cast<char>(byteValue(random));
    // Every output byte stands for at least one input byte.
    EXPECT_LE(Utf8ToWindows1252Exact(bytes).size(), bytes.size());
  }
}

// ---------------------------------------------------------------------------------------------
// Utf16LeToUtf8

struct Utf16Case {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::string_view utf8;
};

// Bytes are read in little-endian pairs, so {0xAC, 0x20} is the unit 0x20AC. A surrogate without
// its partner becomes one U+FFFD, and a pair joins into a single four-byte sequence. An odd last
// byte is dropped without a replacement.
TEST(TextEncodingUtf16LeToUtf8, DecodesUnitsPairsAndFlawedInput) {
  const Utf16Case cases[] = {
      {"nothing", {}, ""},
      {"ASCII", {'H', 0, 'i', 0}, "Hi"},
      {"NUL unit kept", {'a', 0, 0, 0, 'b', 0}, std::string_view("a\0b", 3)},
      {"two-byte result", {0xE9, 0x00}, "\xC3\xA9"},
      {"little-endian order", {0xAC, 0x20}, "\xE2\x82\xAC"},
      {"last unit below the surrogates", {0xFF, 0xD7}, "\xED\x9F\xBF"},
      {"largest unit", {0xFF, 0xFF}, "\xEF\xBF\xBF"},
      {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"highest pair", {0xFF, 0xDB, 0xFF, 0xDF}, "\xF4\x8F\xBF\xBF"},
      {"high surrogate at the end", {'a', 0, 0x3D, 0xD8}, "a\xEF\xBF\xBD"},
      {"high surrogate before ASCII", {0x3D, 0xD8, 'b', 0}, "\xEF\xBF\xBD" "b"},
      {"lone low surrogate", {0x00, 0xDE, 'c', 0}, "\xEF\xBF\xBD" "c"},
      {"pair in the wrong order", {0x00, 0xDE, 0x3D, 0xD8}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two highs then a low", {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"odd last byte", {'A', 0, 'B'}, "A"},
      {"single byte", {0x41}, ""},
      {"high surrogate then half a unit", {0x3D, 0xD8, 0x00}, "\xEF\xBF\xBD"},
  };
  for (const Utf16Case& c : cases) {
    // Each vector owns a block of exactly its size, so a read past it shows under the sanitizer.
    EXPECT_EQ(Utf16LeToUtf8(c.bytes.data(), c.bytes.size()), c.utf8) << c.what;
  }
}

TEST(TextEncodingUtf16LeToUtf8, ReadsOnlyTheCountGiven) {
  const std::uint8_t bytes[] = {'x', 0, 0x3D, 0xD8, 0x00, 0xDE};
  // Four bytes reach only the high surrogate, so the pair is not joined and the high half becomes
  // U+FFFD. A null pointer with a zero count gives empty text.
  EXPECT_EQ(Utf16LeToUtf8(bytes, 4), "x\xEF\xBF\xBD");  // the low half lies outside the count
  EXPECT_EQ(Utf16LeToUtf8(bytes, 0), "");
  EXPECT_EQ(Utf16LeToUtf8(nullptr, 0), "");
}

}  // namespace
}  // namespace wexolt::platform

namespace wexolt::platform {
namespace {

// With endWasCut false, every malformed sequence becomes U+FFFD, including one at the very end.
// With it true, only a sequence cut off by the end of the bytes is dropped; a malformed one
// earlier is still replaced, as the last case shows.
TEST(RepairUtf8, ReplacesMalformedSequencesAndDropsOnlyACharacterTheCutSplit) {
  struct Case {
    std::string bytes;
    bool endWasCut;
    std::string expected;
  };
  const std::string euro = "\xE2\x82\xAC";
  const std::string replacement = "\xEF\xBF\xBD";
  for (const Case& c : std::vector<Case>{
           {"plain", false, "plain"},
           {"a" + euro + "b", false, "a" + euro + "b"},
           {"a\xFF" "b", false, "a" + replacement + "b"},
           {"a\xC0\xAF" "b", false, "a" + replacement + "b"},     // overlong
           {"a\xE2\x82" "b", false, "a" + replacement + "b"},     // truncated inside
           {"a\xE2\x82", false, "a" + replacement},               // the text itself ends there
           {"a\xE2\x82", true, "a"},                               // the cut split the euro sign
           {"a\xE2\x82" "b" "\xE2", true, "a" + replacement + "b"},  // only the last one was cut
       }) {
    EXPECT_EQ(RepairUtf8(c.bytes, c.endWasCut), c.expected) << c.bytes << " " << c.endWasCut;
  }
}

}  // namespace
}  // namespace wexolt::platform
