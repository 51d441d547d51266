#include "platform/image/picture_header.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/file_signatures.h"
#include "platform/image/bmp_structure.h"
#include "platform/image/jpeg_markers.h"
#include "platform/image/picture_formats.h"
#include "platform/image/picture_layout.h"

namespace wexolt::platform {

namespace {

namespace layout = picture_layout;

std::optional<PictureHeader> Picture(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) {
    return std::nullopt;
  }
  return PictureHeader{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// The size of a signed field, as a decoder that takes a negative height for a top-down picture
// sees it.
std::uint64_t Magnitude(std::int64_t value) {
  return static_cast<std::uint64_t>(value < 0 ? -value : value);
}

bool IsJpegFrameMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads the codes of a GIF image's data, least significant bit first, across its sub-blocks, as
// the decoder does: a zero-length sub-block ends the data.
class GifCodeReader {
 public:
  GifCodeReader(PictureBytes& bytes, std::uint64_t firstSubBlock)
      : bytes_(bytes), position_(firstSubBlock) {}

  enum class Result { kCode, kEnd, kCut };

  Result Next(int width, std::uint32_t* code) {
    while (bitCount_ < width) {
      if (blockLeft_ == 0) {
        const std::optional<std::uint8_t> length = bytes_.At(position_++);
        if (!length) {
          return Result::kCut;
        }
        if (*length == 0) {
          return Result::kEnd;
        }
        blockLeft_ = *length;
      }
      const std::optional<std::uint8_t> byte = bytes_.At(position_++);
      if (!byte) {
        return Result::kCut;
      }
      --blockLeft_;
      bits_ |= static_cast<std::uint32_t>(*byte) << bitCount_;
      bitCount_ += 8;
    }
    *code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    bitCount_ -= width;
    return Result::kCode;
  }

 private:
  PictureBytes& bytes_;
  std::uint64_t position_;
  std::uint32_t blockLeft_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// The GIF decoder trusts its image data: it reads past the end of the file as if there were a
// sub-block there, and follows codes into table entries it never filled. It keeps its colour
// table in a buffer filled only as far as the table goes, and every pixel is a literal code. When
// it fails on the data it leaks the picture it allocated. So the data of the first image is run
// through first, up to where the decoder stops (the end code, the end of the data or a full
// picture), and refused when the decoder would go astray on it: the file ends early, a code names
// an entry not yet made, a literal names a colour beyond the table (other than the transparent
// one, which is painted in a colour of its own), or the table fills up without a clear code.
// A new string is at most one longer than the entry before it, so no string outgrows the
// decoder's stack of 4097 entries once codes beyond the next entry are refused.
bool IsSoundGifImageData(PictureBytes& bytes, std::uint64_t firstSubBlock, int codeSize,
                         std::uint64_t pixelCount, std::uint32_t colourCount,
                         std::optional<std::uint32_t> transparent) {
  constexpr int kMaxCodeWidth = 12;
  const std::uint32_t clear = 1u << codeSize;
  const std::uint32_t end = clear + 1;
  int width = codeSize + 1;
  std::uint32_t next = clear + 2;                // the entry the next new string takes
  constexpr std::uint32_t kNoCode = UINT32_MAX;  // right after a clear code
  std::uint32_t last = kNoCode;
  std::array<std::uint32_t, (1u << kMaxCodeWidth) + 1> lengths{};
  const auto lengthOf = [&](std::uint32_t code) { return code < clear ? 1u : lengths[code]; };
  GifCodeReader reader(bytes, firstSubBlock);
  for (std::uint64_t pixels = 0; pixels < pixelCount;) {
    std::uint32_t code = 0;
    const GifCodeReader::Result result = reader.Next(width, &code);
    if (result != GifCodeReader::Result::kCode) {
      return result == GifCodeReader::Result::kEnd;
    }
    if (code == end) {
      return true;
    }
    if (code == clear) {
      width = codeSize + 1;
      next = clear + 2;
      last = kNoCode;
      continue;
    }
    if (code > next || (code == next && last == kNoCode)) {
      return false;
    }
    if (code < clear && code >= colourCount && code != transparent) {
      return false;
    }
    const std::uint32_t length = code == next ? lengthOf(last) + 1 : lengthOf(code);
    if (last != kNoCode) {
      if (next > (1u << width) - 1) {
        return false;  // the table is full and was not cleared: the decoder fails here
      }
      lengths[next] = lengthOf(last) + 1;
      ++next;
      if (next > (1u << width) - 1 && width < kMaxCodeWidth) {
        ++width;
      }
    }
    pixels += length;
    last = code;
  }
  return true;
}

}  // namespace

std::optional<PictureHeader> ReadBmpHeader(PictureBytes& bytes) {
  if (!bytes.Matches(0, kBmpSignature)) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> infoSize = bytes.Le32(layout::kBmpInfoSize);
  if (!infoSize) {
    return std::nullopt;
  }
  // The oldest info header holds 16-bit sizes, every later one 32-bit sizes; both are signed.
  if (*infoSize == layout::kBmpCoreHeaderSize) {
    const std::optional<std::uint32_t> width = bytes.Le16(layout::kBmpWidth);
    const std::optional<std::uint32_t> height = bytes.Le16(layout::kBmpCoreHeight);
    if (!width || !height) {
      return std::nullopt;
    }
    return Picture(Magnitude(static_cast<std::int16_t>(*width)),
                   Magnitude(static_cast<std::int16_t>(*height)));
  }
  const std::optional<std::uint32_t> width = bytes.Le32(layout::kBmpWidth);
  const std::optional<std::uint32_t> height = bytes.Le32(layout::kBmpHeight);
  if (!width || !height) {
    return std::nullopt;
  }
  return Picture(Magnitude(static_cast<std::int32_t>(*width)),
                 Magnitude(static_cast<std::int32_t>(*height)));
}

// Walks the markers from the start of image to the first frame header, skipping stray bytes
// between segments as the decoder does.
std::optional<PictureHeader> ReadJpegHeader(PictureBytes& bytes) {
  if (!bytes.Matches(0, kJpegSignature)) {
    return std::nullopt;
  }
  std::uint64_t position = kJpegSignature.size();
  while (true) {
    const std::optional<JpegMarker> marker = NextJpegMarker(bytes, position);
    if (!marker) {
      return std::nullopt;
    }
    if (IsJpegFrameMarker(marker->code)) {
      const std::optional<std::uint32_t> height =
          bytes.Be16(marker->after + layout::kJpegFrameHeight);
      const std::optional<std::uint32_t> width =
          bytes.Be16(marker->after + layout::kJpegFrameWidth);
      if (!width || !height) {
        return std::nullopt;
      }
      return Picture(*width, *height);
    }
    if (marker->code == layout::kJpegStartOfImage || marker->code == layout::kJpegEndOfImage ||
        marker->code == layout::kJpegStartOfScan) {
      return std::nullopt;  // a second start, the end or a scan before any frame header
    }
    const std::optional<std::uint32_t> length = bytes.Be16(marker->after);
    if (!length || *length < 2) {
      return std::nullopt;
    }
    position = marker->after + *length;
  }
}

// The width and length of the first directory. A size stored twice counts with its larger value,
// whichever of the two the decoder keeps.
std::optional<PictureHeader> ReadTiffHeader(PictureBytes& bytes) {
  bool bigEndian = false;
  if (bytes.Matches(0, kTiffBigEndianMark)) {
    bigEndian = true;
  } else if (!bytes.Matches(0, kTiffLittleEndianMark)) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> magic = bytes.Field(layout::kTiffMagicAt, 2, bigEndian);
  const std::optional<std::uint32_t> directory =
      bytes.Field(layout::kTiffFirstDirectory, 4, bigEndian);
  if (magic != layout::kTiffMagic || !directory) {
    return std::nullopt;
  }
  // The decoder refuses a directory of more entries as no directory at all; a signature flood
  // makes each hit point at one of thousands, and walking them cost as much as the hits' checks.
  constexpr std::uint32_t kMostDirectoryEntries = 4096;
  const std::optional<std::uint32_t> entryCount = bytes.Field(*directory, 2, bigEndian);
  if (!entryCount || *entryCount > kMostDirectoryEntries) {
    return std::nullopt;
  }
  constexpr std::uint32_t kImageWidthTag = 256;
  constexpr std::uint32_t kImageLengthTag = 257;
  constexpr std::uint64_t kEntrySize = layout::kTiffEntrySize;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  for (std::uint32_t i = 0; i < *entryCount; ++i) {
    const std::uint64_t entry = std::uint64_t{*directory} + 2 + kEntrySize * i;
    const std::optional<std::uint32_t> tag = bytes.Field(entry, 2, bigEndian);
    if (!tag) {
      return std::nullopt;
    }
    if (*tag != kImageWidthTag && *tag != kImageLengthTag) {
      continue;
    }
    const std::optional<std::uint32_t> type = bytes.Field(entry + 2, 2, bigEndian);
    const std::optional<std::uint32_t> count = bytes.Field(entry + 4, 4, bigEndian);
    if (count != 1u) {
      return std::nullopt;
    }
    // BYTE, SHORT and LONG values; the decoder's rarer types are refused here.
    std::size_t valueSize = 0;
    if (type == 1u) {
      valueSize = 1;
    } else if (type == 3u) {
      valueSize = 2;
    } else if (type == 4u) {
      valueSize = 4;
    } else {
      return std::nullopt;
    }
    const std::optional<std::uint32_t> value = bytes.Field(entry + 8, valueSize, bigEndian);
    if (!value) {
      return std::nullopt;
    }
    std::uint64_t& size = *tag == kImageWidthTag ? width : height;
    size = std::max<std::uint64_t>(size, *value);
  }
  return Picture(width, height);
}

std::optional<PictureHeader> ReadPngHeader(PictureBytes& bytes) {
  if (!bytes.Matches(0, kPngSignature) ||
      !bytes.Matches(layout::kPngFirstChunkType, layout::kPngImageHeaderType)) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> width = bytes.Be32(layout::kPngWidth);
  const std::optional<std::uint32_t> height = bytes.Be32(layout::kPngHeight);
  if (!width || !height) {
    return std::nullopt;
  }
  return Picture(*width, *height);
}

// Walks the blocks before the first image as the decoder does: extensions are skipped by their
// sub-blocks, and any other byte by itself. Of an animation only the first image is decoded, at
// its own size, whatever the logical screen says.
std::optional<PictureHeader> ReadGifHeader(PictureBytes& bytes) {
  if (!bytes.Matches(0, kGifSignature)) {
    return std::nullopt;
  }
  const std::optional<std::uint8_t> screenFlags = bytes.At(layout::kGifScreenFlags);
  if (!screenFlags) {
    return std::nullopt;
  }
  using layout::GifColourTableSize;
  std::uint64_t position = layout::kGifScreenEnd + GifColourTableSize(*screenFlags);
  // The last graphic control block before the image tells the transparent colour.
  std::optional<std::uint32_t> transparent;
  while (true) {
    // Bytes of no block are passed over one by one; frames that overlap share that search.
    const std::optional<std::uint64_t> block = bytes.FindAny(
        position, {layout::kGifExtension, layout::kGifImageDescriptor, layout::kGifTrailer});
    if (!block) {
      return std::nullopt;
    }
    position = *block + 1;
    const std::optional<std::uint8_t> type = bytes.At(*block);
    if (!type || *type == layout::kGifTrailer) {
      return std::nullopt;
    }
    if (*type == layout::kGifImageDescriptor) {
      const std::optional<std::uint32_t> width = bytes.Le16(*block + layout::kGifImageWidth);
      const std::optional<std::uint32_t> height = bytes.Le16(*block + layout::kGifImageHeight);
      const std::optional<std::uint8_t> imageFlags = bytes.At(*block + layout::kGifImageFlags);
      if (!width || !height || !imageFlags) {
        return std::nullopt;
      }
      // A code size above 8, or the end of the file taken for one, sends the decoder far
      // outside its tables.
      const std::uint64_t codeSizeAt =
          *block + layout::kGifImageDescriptorSize + GifColourTableSize(*imageFlags);
      const std::optional<std::uint8_t> codeSize = bytes.At(codeSizeAt);
      // The local table stands in for the global one; with neither, every colour is garbage.
      const std::uint64_t colourCount =
          (GifColourTableSize(*imageFlags) != 0 ? GifColourTableSize(*imageFlags)
                                                : GifColourTableSize(*screenFlags)) /
          3;
      if (!codeSize || *codeSize < 1 || *codeSize > 8 || colourCount == 0 ||
          !IsSoundGifImageData(bytes, codeSizeAt + 1, *codeSize, std::uint64_t{*width} * *height,
                               static_cast<std::uint32_t>(colourCount), transparent)) {
        return std::nullopt;
      }
      return Picture(*width, *height);
    }
    const std::optional<std::uint8_t> label = bytes.At(position++);
    if (!label) {
      return std::nullopt;
    }
    if (*label == layout::kGifGraphicControl) {
      const std::optional<std::uint8_t> controlFlags =
          bytes.At(*block + layout::kGifControlFlags);
      const std::optional<std::uint8_t> transparentIndex =
          bytes.At(*block + layout::kGifTransparentIndex);
      if (controlFlags && transparentIndex) {
        transparent = (*controlFlags & 0x01) != 0 ? std::optional<std::uint32_t>(*transparentIndex)
                                                  : std::nullopt;
      }
      position = *block + layout::kGifGraphicControlSize;
      continue;
    }
    std::optional<std::uint8_t> subBlock = bytes.At(position++);
    while (subBlock && *subBlock != 0) {
      position += *subBlock;
      subBlock = bytes.At(position++);
    }
    if (!subBlock) {
      return std::nullopt;
    }
  }
}

std::optional<PictureHeader> ReadPictureHeader(PictureBytes& bytes, PictureKind kind) {
  return FormatOf(kind).readHeader(bytes);
}

std::optional<PictureHeader> ReadPictureHeader(File& file, PictureKind kind) {
  if (!file.IsOpen()) {
    return std::nullopt;
  }
  PictureBytes bytes(file);
  return ReadPictureHeader(bytes, kind);
}

std::optional<PictureHeader> CheckPicture(PictureBytes& bytes, PictureKind kind) {
  const std::optional<PictureHeader> header = ReadPictureHeader(bytes, kind);
  if (!header || header->PixelCount() > kMaxDecodedPixels) {
    return std::nullopt;
  }
  const PictureFormat& format = FormatOf(kind);
  if (format.isSound != nullptr && !format.isSound(bytes)) {
    return std::nullopt;
  }
  return header;
}

std::optional<PictureHeader> CheckPicture(std::span<const std::uint8_t> picture, PictureKind kind) {
  PictureBytes bytes(picture);
  return CheckPicture(bytes, kind);
}

}  // namespace wexolt::platform
