#include "platform/text_encoding.h"

#include <array>
#include <optional>

namespace wexolt::platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char kUnmappable = '?';

// The code points of the bytes 0x80 to 0x9F, the only part of Windows-1252 that differs from
// Latin-1. The five holes of the code page keep their C1 control value so that every byte
// survives a round trip. Both directions read this one table.
constexpr std::uint8_t kFirstTableByte = 0x80;
constexpr std::array<char32_t, 32> kWindows1252HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

std::uint8_t ByteOf(char c) { return static_cast<std::uint8_t>(c); }

bool IsSurrogate(char32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool InHighControls(std::uint8_t byte) {
  return byte >= kFirstTableByte && byte < kFirstTableByte + kWindows1252HighControls.size();
}

std::optional<char> Windows1252Byte(char32_t codePoint) {
  if (codePoint <= 0xFF && !InHighControls(static_cast<std::uint8_t>(codePoint))) {
    return static_cast<char>(codePoint);
  }
  for (std::size_t i = 0; i < kWindows1252HighControls.size(); ++i) {
    if (kWindows1252HighControls[i] == codePoint) {
      return static_cast<char>(kFirstTableByte + i);
    }
  }
  return std::nullopt;
}

// Bytes in the UTF-8 form of a valid code point.
std::size_t Utf8Length(char32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

// How many bytes a lead byte announces; 0 for a byte that cannot start a sequence.
std::size_t AnnouncedLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;  // a continuation byte
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// One sequence read from UTF-8 text; codePoint is empty when the sequence is malformed.
struct Utf8Sequence {
  std::optional<char32_t> codePoint;
  std::size_t length = 1;
};

// Reads the sequence starting at `at`, which must lie inside the text. A truncated sequence
// stops before the first byte that is not a continuation, so that byte is read afresh.
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t at) {
  static constexpr std::array<char32_t, 5> kSmallestOfLength = {0, 0, 0x80, 0x800, 0x10000};
  const std::uint8_t lead = ByteOf(text[at]);
  const std::size_t length = AnnouncedLength(lead);
  if (length == 0) return {std::nullopt, 1};
  if (length == 1) return {lead, 1};
  char32_t codePoint = lead & (0x7Fu >> length);  // the bits below the length marker
  const std::size_t available = text.size() - at;
  for (std::size_t used = 1; used < length; ++used) {
    if (used >= available || !IsContinuation(ByteOf(text[at + used]))) {
      return {std::nullopt, used};
    }
    codePoint = (codePoint << 6) | (ByteOf(text[at + used]) & 0x3Fu);
  }
  const bool overlong = codePoint < kSmallestOfLength[length];
  if (overlong || IsSurrogate(codePoint) || codePoint > kLastCodePoint) {
    return {std::nullopt, length};
  }
  return {codePoint, length};
}

char16_t Utf16LeUnitAt(const std::uint8_t* bytes, std::size_t index) {
  return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Writes the UTF-8 form of a code point at out and returns its length; surrogates and values
// above U+10FFFF are written as U+FFFD.
std::size_t EncodeUtf8(char32_t codePoint, char* out) {
  static constexpr std::array<std::uint8_t, 5> kLeadMarker = {0, 0x00, 0xC0, 0xE0, 0xF0};
  if (IsSurrogate(codePoint) || codePoint > kLastCodePoint) codePoint = kReplacementCharacter;
  const std::size_t length = Utf8Length(codePoint);
  for (std::size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<char>(kLeadMarker[length] | codePoint);
  return length;
}

constexpr std::size_t kLongestUtf8 = 4;
constexpr std::size_t kLongestWindows1252InUtf8 = 3;  // the code page's signs above U+07FF
constexpr std::size_t kLongestUnitInUtf8 = 3;

}  // namespace

char32_t Windows1252CodePoint(std::uint8_t byte) {
  return InHighControls(byte) ? kWindows1252HighControls[byte - kFirstTableByte] : byte;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
  std::array<char, kLongestUtf8> encoded{};
  text.append(encoded.data(), EncodeUtf8(codePoint, encoded.data()));
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  // Written in place into room for the longest form of every byte, then cut to what was written.
  std::string text(kLongestWindows1252InUtf8 * bytes.size(), '\0');
  char* out = text.data();
  for (const char byte : bytes) {
    if (ByteOf(byte) < 0x80) {
      *out++ = byte;  // ASCII is the same in both
    } else {
      out += EncodeUtf8(Windows1252CodePoint(ByteOf(byte)), out);
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = DecodeUtf8(text, at);
    at += sequence.length;
    const std::optional<char> byte =
        sequence.codePoint ? Windows1252Byte(*sequence.codePoint) : std::nullopt;
    bytes += byte.value_or(kUnmappable);
  }
  return bytes;
}

std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += DecodeUtf8(text, at).length) {
    ++count;
  }
  return count;
}

std::string RepairUtf8(std::string_view bytes, bool endWasCut) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Sequence sequence = DecodeUtf8(bytes, at);
    if (sequence.codePoint) {
      text.append(bytes.substr(at, sequence.length));
    } else {
      const bool splitByTheEnd = at + sequence.length == bytes.size() &&
                                 AnnouncedLength(ByteOf(bytes[at])) > sequence.length;
      if (!(splitByTheEnd && endWasCut)) {
        AppendUtf8(text, kReplacementCharacter);
      }
    }
    at += sequence.length;
  }
  return text;
}

std::string Utf16LeToUtf8(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  if (bytes == nullptr) return text;
  const std::size_t unitCount = count / 2;  // an odd last byte is half a unit: dropped
  // A unit gives at most three bytes, and a pair of units four.
  text.resize(kLongestUnitInUtf8 * unitCount);
  char* out = text.data();
  for (std::size_t i = 0; i < unitCount; ++i) {
    const char16_t unit = Utf16LeUnitAt(bytes, i);
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);  // ASCII is one byte of UTF-8
    } else if (IsHighSurrogate(unit) && i + 1 < unitCount &&
               IsLowSurrogate(Utf16LeUnitAt(bytes, i + 1))) {
      ++i;
      out += EncodeUtf8(CombineSurrogates(unit, Utf16LeUnitAt(bytes, i)), out);
    } else {
      out += EncodeUtf8(unit, out);  // a lone surrogate comes out as U+FFFD
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace wexolt::platform
