#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_signatures.h"

// The layout of the picture formats as the checks, the end-finding and the carver read them.
// Offsets count from the start of the picture unless they say otherwise.
namespace wexolt::picture_layout {

// BMP: a 14-byte file header, then an info header whose first field is its own size. BMP
// fields are little-endian.
inline constexpr std::size_t kBmpFileSize = 2;
inline constexpr std::size_t kBmpDataOffset = 10;
inline constexpr std::uint64_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoSize = kBmpFileHeaderSize;
inline constexpr std::size_t kBmpWidth = 18;
// The oldest info header holds 16-bit sizes, every later one 32-bit sizes.
inline constexpr std::uint32_t kBmpCoreHeaderSize = 12;
inline constexpr std::size_t kBmpCoreHeight = 20;
inline constexpr std::size_t kBmpHeight = 22;

// PNG: the signature, then chunks of a big-endian length, a type, the data and a check sum. The
// first chunk is the image header, whose data opens with the width and the height.
inline constexpr std::uint64_t kPngFirstChunk = platform::kPngSignature.size();
inline constexpr std::uint64_t kPngChunkType = 4;  // from the chunk's start
inline constexpr std::uint64_t kPngChunkFraming = 12;  // length, type and check sum
inline constexpr std::uint32_t kPngMaxChunkLength = 0x7FFFFFFF;
inline constexpr std::array<std::uint8_t, 4> kPngImageHeaderType = {'I', 'H', 'D', 'R'};
inline constexpr std::array<std::uint8_t, 4> kPngEndType = {'I', 'E', 'N', 'D'};
inline constexpr std::size_t kPngFirstChunkType = kPngFirstChunk + kPngChunkType;
inline constexpr std::size_t kPngWidth = 16;
inline constexpr std::size_t kPngHeight = 20;

// JPEG: marker codes, each behind a 0xFF byte; a segment's big-endian length follows its code.
inline constexpr std::uint8_t kJpegStartOfImage = 0xD8;
inline constexpr std::uint8_t kJpegEndOfImage = 0xD9;
inline constexpr std::uint8_t kJpegStartOfScan = 0xDA;
// A frame header's height and width, from just behind its marker code.
inline constexpr std::uint64_t kJpegFrameHeight = 3;
inline constexpr std::uint64_t kJpegFrameWidth = 5;
// A JFIF file: the start of image, then an APP0 segment whose identifier follows its length.
inline constexpr std::array<std::uint8_t, 4> kJfifStart = {
    platform::kJpegSignature[0], platform::kJpegSignature[1], 0xFF, 0xE0};
inline constexpr std::size_t kJfifIdentifierAt = 6;
inline constexpr std::array<std::uint8_t, 5> kJfifIdentifier = {'J', 'F', 'I', 'F', 0};

// TIFF: the byte order mark, the magic number 42 and the offset of the first directory, in that
// byte order. A directory is a 16-bit entry count, 12-byte entries and the next one's offset.
inline constexpr std::size_t kTiffMagicAt = 2;
inline constexpr std::uint32_t kTiffMagic = 42;
inline constexpr std::size_t kTiffFirstDirectory = 4;
inline constexpr std::uint64_t kTiffHeaderSize = 8;
inline constexpr std::uint64_t kTiffEntrySize = 12;
// The byte order mark and the magic number as they stand in either order.
inline constexpr std::array<std::uint8_t, 3> kTiffLittleEndianStart = {
    platform::kTiffLittleEndianMark[0], platform::kTiffLittleEndianMark[1], kTiffMagic};
inline constexpr std::array<std::uint8_t, 4> kTiffBigEndianStart = {
    platform::kTiffBigEndianMark[0], platform::kTiffBigEndianMark[1], 0, kTiffMagic};

// GIF: the signature and version, then the logical screen descriptor, whose flags tell whether a
// global colour table follows; blocks come after it.
inline constexpr std::size_t kGifScreenFlags = 10;
inline constexpr std::uint64_t kGifScreenEnd = 13;
inline constexpr std::uint8_t kGifExtension = 0x21;
inline constexpr std::uint8_t kGifImageDescriptor = 0x2C;
inline constexpr std::uint8_t kGifTrailer = 0x3B;
inline constexpr std::uint8_t kGifGraphicControl = 0xF9;  // the label behind an extension
// An image descriptor, from its introducer: the image's width, height and flags; its own colour
// table, the code size and the image data follow it.
inline constexpr std::uint64_t kGifImageWidth = 5;
inline constexpr std::uint64_t kGifImageHeight = 7;
inline constexpr std::uint64_t kGifImageFlags = 9;
inline constexpr std::uint64_t kGifImageDescriptorSize = 10;
// A graphic control extension, from its introducer: its flags, the transparent colour, and its
// whole length, which the decoder reads whatever its size byte says.
inline constexpr std::uint64_t kGifControlFlags = 3;
inline constexpr std::uint64_t kGifTransparentIndex = 6;
inline constexpr std::uint64_t kGifGraphicControlSize = 8;

// The bytes of the colour table that the flags of a screen or image descriptor announce.
constexpr std::uint64_t GifColourTableSize(std::uint8_t flags) {
  constexpr std::uint8_t kColourTablePresent = 0x80;
  constexpr std::uint8_t kColourTableSizeBits = 0x07;
  return (flags & kColourTablePresent) != 0 ? 3u * (2u << (flags & kColourTableSizeBits)) : 0u;
}

}  // namespace wexolt::picture_layout
