#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"
#include "salvage/doc/raw_text_mode.h"

namespace wexolt {

// Raw text is taken from the source block by block, each block judged by its own bytes alone.
inline constexpr std::size_t kRawTextBlockSize = 512;
// A block followed by two zero bytes, so that every reading of it ends inside the copy.
inline constexpr std::size_t kWorkCopySize = kRawTextBlockSize + 2;

using RawTextBlock = std::span<const std::uint8_t, kRawTextBlockSize>;
using WorkCopy = std::array<std::uint8_t, kWorkCopySize>;

// Writes the texts of the whole blocks among the bytes to the open text file, without "]",
// backspace and "~vexta^@204~"; a remainder shorter than a block is ignored. The mode says what
// binary blocks give. fileSectors is the number of sectors of the file the bytes come from
// (SectorsAfterHeader), against which a block is judged a sector of the compound file's tables,
// which gives no text.
void ExtractBufferText(std::span<const std::uint8_t> bytes, RawTextMode mode,
                       std::uint64_t fileSectors, platform::File& file);

// The text of one block as UTF-8; "" for none.
std::string ExtractBlockText(RawTextBlock block, RawTextMode mode, std::uint64_t fileSectors);

// True when all bytes equal the first.
bool IsUniformBlock(RawTextBlock bytes);

// The block's bytes 0x01 to 0xAF packed to the front, control bytes cleaned, read as one-byte
// text. UTF-16 text packs into its characters' nonzero bytes.
std::string ReadBlockPrefixText(RawTextBlock block);

// Rewrites the control bytes of the copy's block for reading as text: 7 7 becomes a line feed
// followed by 7, a lone 7 a tab, other controls and bytes above 126 a space. A uniform copy is
// left as it is.
void CleanControlBytes(WorkCopy& copy);

// Rewrites the copy of a binary block as the printable runs that hold a space, each preceded by
// a space, ready to be read as one-byte text.
void CollectPrintableRuns(WorkCopy& copy);

}  // namespace wexolt
