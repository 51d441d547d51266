#pragma once

#include <cstddef>
#include <optional>

#include "salvage/doc/raw_text_block.h"

namespace wexolt {

// A reading of a block that is plainly text: its first byteCount bytes, up to the first zero
// character, read one byte a character (Windows-1252) or as UTF-16LE.
struct PlainTextReading {
  enum class Encoding { kWindows1252, kUtf16 };
  Encoding encoding = Encoding::kWindows1252;
  std::size_t byteCount = 0;
};

// The reading of the block that is text, whatever bytes it holds: long (more than half the
// block, or at least 16 characters followed by nothing but zero bytes), at least five eighths
// letters and digits, at most one sixteenth controls and other characters that are not text, and
// a space or punctuation mark for every 32 characters; a UTF-16 reading also not more than a
// third of its units of two printable ASCII bytes, which is one-byte text read two bytes at a
// time. When both readings are text the one with more text characters is taken, the one-byte
// reading on a tie. None when neither is text.
std::optional<PlainTextReading> FindPlainTextReading(RawTextBlock block);

}  // namespace wexolt
