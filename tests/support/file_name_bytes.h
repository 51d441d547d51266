#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wexolt::test_support {

// A file name's stem made of bytes of one kind.
struct FileNameBytes {
  const char* kind;
  std::string stem;
};

// Stems of names that are not UTF-8 (single bytes that start nothing, one-byte Latin-1 accents,
// a lone continuation byte, overlong and surrogate forms, a cut sequence) and of names that are,
// with characters of two, three and four bytes. Several of the malformed ones read alike once
// each malformed byte is replaced, as 0xFF and 0xFE do; the overlong one would read as a slash.
const std::vector<FileNameBytes>& FileNameBytesCases();

// The text with every occurrence of from replaced by to.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace wexolt::test_support
