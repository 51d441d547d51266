/*
 * Converts UTF-8 entry names to the UTF-16 form a compound file stores and orders them for a
 * storage's tree. EntryNameFromUtf8 decodes one code point at a time with DecodeUtf8, refuses
 * forbidden characters and splits code points above U+FFFF into surrogate pairs. CompareEntryNames
 * puts length first and then compares units after UpperCaseUnit, which maps only the script ranges
 * it lists, so two names differing only in those letters' case compare equal.
 */
#include "platform/compound_storage/compound_storage_names.h"

#include <cstdint>

#include "platform/compound_storage/compound_file_layout.h"

namespace wexolt::platform::storage_internal {

namespace {

// One unit of the name field is kept for the terminating zero unit, so a name gets one unit less
// than the field holds.
constexpr std::size_t kMaxNameUnits = compound_file::kEntryNameBytes / 2 - 1;  // 31

// Decodes one UTF-8 sequence at text[*at]; false on any malformed, overlong or surrogate form.
bool DecodeUtf8(std::string_view text, std::size_t* at, char32_t* codePoint) {
  // The caller keeps *at below text.size(). The lead byte fixes the sequence length, the payload
  // bits it contributes and the least value that length may encode: C0 80 decodes to 0, below the
  // minimum 0x80, so that overlong form is refused.
  const auto lead = static_cast<unsigned char>(text[*at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return false;
  }
  // A sequence cut off by the end of the text fails instead of reading past it; the subtraction
  // cannot wrap because *at < size.
  if (text.size() - *at < length) {
    return false;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[*at + i]);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  // Surrogate code points are refused even when well formed: ED A0 80 decodes to 0xD800 and fails
  // here.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *at += length;
  *codePoint = value;
  return true;
}

}  // namespace

bool EntryNameFromUtf8(std::string_view utf8, std::u16string* name) {
  name->clear();
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t codePoint = 0;
    if (!DecodeUtf8(utf8, &at, &codePoint) || codePoint == 0 || codePoint == U'/' ||
        codePoint == U'\\' || codePoint == U':' || codePoint == U'!') {
      return false;
    }
    // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten
    // bits 0x200 give 0xDE00.
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      name->push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
      name->push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      name->push_back(static_cast<char16_t>(codePoint));
    }
  }
  // The limit counts UTF-16 units, so a character above U+FFFF uses two of the 31; empty input
  // leaves the name empty and fails.
  return !name->empty() && name->size() <= kMaxNameUnits;
}

// Works on one unit alone, so surrogate halves, and with them every character above U+FFFF, come
// back unchanged.
char16_t UpperCaseUnit(char16_t unit) {
  const std::uint32_t u = unit;
  const auto minus = [u](std::uint32_t offset) { return static_cast<char16_t>(u - offset); };
  // Basic Latin and Latin-1.
  if (u >= 0x61 && u <= 0x7A) return minus(0x20);
  if (u == 0xB5) return u'\u039C';
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return minus(0x20);
  if (u == 0xFF) return u'\u0178';
  // Latin Extended-A: pairs of capital and small letters.
  if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) return (u & 1) ? minus(1) : unit;
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) return (u & 1) ? unit : minus(1);
  if (u == 0x17F) return u'S';
  // Greek.
  if (u == 0x3AC) return u'\u0386';
  if (u >= 0x3AD && u <= 0x3AF) return minus(0x25);
  // Final sigma lies inside the range of the next line, so it must be caught first to map to
  // capital sigma rather than 0x3A2.
  if (u == 0x3C2) return u'\u03A3';
  if (u >= 0x3B1 && u <= 0x3CB) return minus(0x20);
  if (u == 0x3CC) return u'\u038C';
  if (u == 0x3CD || u == 0x3CE) return minus(0x3F);
  // Cyrillic.
  if (u >= 0x430 && u <= 0x44F) return minus(0x20);
  if (u >= 0x450 && u <= 0x45F) return minus(0x50);
  if ((u >= 0x460 && u <= 0x481) || (u >= 0x48A && u <= 0x4BF) || (u >= 0x4D0 && u <= 0x52F)) {
    return (u & 1) ? minus(1) : unit;
  }
  if (u >= 0x4C1 && u <= 0x4CE) return (u & 1) ? unit : minus(1);
  if (u == 0x4CF) return u'\u04C0';
  // Armenian.
  if (u >= 0x561 && u <= 0x586) return minus(0x30);
  // Fullwidth Latin.
  if (u >= 0xFF41 && u <= 0xFF5A) return minus(0x20);
  return unit;
}

// Length decides before letters: "b" sorts before "AB" although A precedes B.
int CompareEntryNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t left = UpperCaseUnit(a[i]);
    const char16_t right = UpperCaseUnit(b[i]);
    if (left != right) {
      return left < right ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace wexolt::platform::storage_internal
