#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"
#include "salvage/doc/raw_text_block.h"
#include "salvage/doc/raw_text_mode.h"

namespace wexolt {

// Writes the texts of the whole blocks among the bytes to the open text file, without "]",
// backspace and "~vexta^@204~"; a remainder shorter than a block is ignored. The mode says what
// binary blocks give. fileSectors is the number of sectors of the file the bytes come from
// (SectorsAfterHeader), against which a block is judged a sector of the compound file's tables,
// which gives no text.
void ExtractBufferText(std::span<const std::uint8_t> bytes, RawTextMode mode,
                       std::uint64_t fileSectors, platform::File& file);

// The text of one block as UTF-8; "" for none.
std::string ExtractBlockText(RawTextBlock block, RawTextMode mode, std::uint64_t fileSectors);

// The block's bytes 0x01 to 0xAF packed to the front, control bytes cleaned, read as one-byte
// text. UTF-16 text packs into its characters' nonzero bytes.
std::string ReadBlockPrefixText(RawTextBlock block);

}  // namespace wexolt
