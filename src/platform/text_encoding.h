#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wexolt::platform {

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& text, char32_t codePoint);

// The code point of a Windows-1252 byte; the five bytes the code page leaves undefined give the C1
// controls of the same value.
char32_t Windows1252CodePoint(std::uint8_t byte);

// Windows-1252 bytes (the code page zip entry names and one-byte texts use) as UTF-8. The five
// positions the code page leaves undefined map to the C1 controls of the same value.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes; a character the code page lacks, or a malformed sequence,
// becomes "?". A malformed sequence is a byte that cannot start one, or a lead byte with the
// continuation bytes that follow it (at most as many as it announces), so one "?" replaces a
// truncated, overlong, surrogate or out-of-range form and the next character survives.
std::string Utf8ToWindows1252(std::string_view text);

// The number of characters of a UTF-8 text, where paths are limited in characters. A malformed
// sequence counts as one character, as it does in the conversion above.
std::size_t CountCharacters(std::string_view text);

// Bytes that should be UTF-8, made valid: each malformed sequence becomes U+FFFD. With
// endWasCut the bytes were cut from a longer text, and a character the cut split is left out.
std::string RepairUtf8(std::string_view bytes, bool endWasCut);

// UTF-16LE code units as UTF-8. An unpaired surrogate becomes U+FFFD; an odd last byte is ignored.
// `count` is in bytes; a null pointer reads as no bytes.
std::string Utf16LeToUtf8(const std::uint8_t* bytes, std::size_t count);

}  // namespace wexolt::platform
