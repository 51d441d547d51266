#include "platform/image/bmp_structure.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/file_signatures.h"
#include "platform/image/picture_layout.h"

namespace wexolt::platform {

namespace {

enum Compression : std::int32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

constexpr std::int64_t kMaxSide = 32767;
using picture_layout::kBmpCoreHeaderSize;
using picture_layout::kBmpFileHeaderSize;
constexpr std::int64_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaskFieldsSize = 16;

// How the decoder lays the picture out, taken from the header as it reads it.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, whichever way they run
  int bitsPerPixel = 0;
  std::int32_t compression = kRgb;
  std::int64_t colours = 0;  // palette entries
  std::uint64_t dataStart = 0;
};

std::optional<std::int64_t> Signed(std::optional<std::uint32_t> field, int bits) {
  if (!field) {
    return std::nullopt;
  }
  return bits == 16 ? std::int64_t{static_cast<std::int16_t>(*field)}
                    : std::int64_t{static_cast<std::int32_t>(*field)};
}

bool CompressionFitsDepth(std::int32_t compression, int bitsPerPixel) {
  switch (compression) {
    case kRgb:
      return true;
    case kRle8:
      return bitsPerPixel == 8;
    case kRle4:
      return bitsPerPixel == 4;
    case kBitfields:
      return bitsPerPixel == 16 || bitsPerPixel == 32;
    default:
      return false;
  }
}

// Reads the header, palette and gap before the pixel data as the decoder does, refusing what
// it refuses: a bad depth or compression, a palette above 256 colours, a field cut short.
std::optional<Layout> ReadLayout(PictureBytes& bytes) {
  if (!bytes.Matches(0, kBmpSignature)) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> dataOffset =
      Signed(bytes.Le32(picture_layout::kBmpDataOffset), 32);
  const std::optional<std::int64_t> headerSize =
      Signed(bytes.Le32(picture_layout::kBmpInfoSize), 32);
  if (!dataOffset || !headerSize) {
    return std::nullopt;
  }
  // The oldest header has 16-bit sizes and no fields after the depth.
  const bool core = *headerSize == kBmpCoreHeaderSize;
  const int sizeBits = core ? 16 : 32;
  const std::uint64_t sizeBytes = core ? 2u : 4u;
  std::uint64_t position = picture_layout::kBmpWidth;
  const std::optional<std::int64_t> width =
      Signed(bytes.Field(position, sizeBytes, false), sizeBits);
  const std::optional<std::int64_t> height =
      Signed(bytes.Field(position + sizeBytes, sizeBytes, false), sizeBits);
  position += 2 * sizeBytes;
  const std::optional<std::uint32_t> depth = bytes.Le16(position + 2);
  position += 4;
  if (!width || !height || !depth || *width > kMaxSide || *height > kMaxSide) {
    return std::nullopt;
  }
  Layout layout;
  layout.bitsPerPixel = static_cast<int>(*depth);
  if (layout.bitsPerPixel != 1 && layout.bitsPerPixel != 4 && layout.bitsPerPixel != 8 &&
      layout.bitsPerPixel != 16 && layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32) {
    return std::nullopt;
  }
  if (!core) {
    const std::optional<std::int64_t> compression = Signed(bytes.Le32(position), 32);
    const std::optional<std::int64_t> colours = Signed(bytes.Le32(position + 16), 32);
    // The decoder reads the rest of the header whole, and the colour masks after it.
    if (!compression || !colours || !bytes.At(position + 23)) {
      return std::nullopt;
    }
    layout.compression = static_cast<std::int32_t>(*compression);
    layout.colours = *colours;
    if (!CompressionFitsDepth(layout.compression, layout.bitsPerPixel) || layout.colours < 0 ||
        layout.colours > 256) {
      return std::nullopt;
    }
    std::int64_t headerRead = kInfoHeaderSize;
    if (layout.compression == kBitfields) {
      headerRead += kMaskFieldsSize;
      if (!bytes.At(kBmpFileHeaderSize + static_cast<std::uint64_t>(headerRead) - 1)) {
        return std::nullopt;
      }
    }
    position = kBmpFileHeaderSize + static_cast<std::uint64_t>(std::max(*headerSize, headerRead));
  }
  // The decoder tells the gap before the pixel data from the header size the file states, not
  // from what it read.
  std::int64_t bytesRead = static_cast<std::int64_t>(kBmpFileHeaderSize) + *headerSize;
  if (layout.colours == 0 && layout.bitsPerPixel < 16) {
    layout.colours = std::int64_t{1} << layout.bitsPerPixel;
  }
  if (layout.colours > 0) {
    const std::int64_t paletteSize = (core ? 3 : 4) * layout.colours;
    if (!bytes.At(position + static_cast<std::uint64_t>(paletteSize) - 1)) {
      return std::nullopt;
    }
    position += static_cast<std::uint64_t>(paletteSize);
    bytesRead += paletteSize;
  }
  if (bytesRead < *dataOffset) {
    position += static_cast<std::uint64_t>(*dataOffset - bytesRead);
  }
  // Rows run upwards unless the height is negative; an empty picture is not made at all.
  if (*width <= 0 || *height == 0 || *height == INT32_MIN) {
    return std::nullopt;
  }
  layout.width = *width;
  layout.height = *height < 0 ? -*height : *height;
  layout.dataStart = position;
  return layout;
}

// Reads the data bytes in order, as the decoder takes them one by one.
class DataReader {
 public:
  DataReader(PictureBytes& bytes, std::uint64_t start) : bytes_(bytes), position_(start) {}
  std::optional<std::uint8_t> Next() { return bytes_.At(position_++); }
  std::uint64_t Position() const { return position_; }

 private:
  PictureBytes& bytes_;
  std::uint64_t position_;
};

// Walks run-length data as the decoder does: pairs of a count and a colour, or an escape with
// end of line, end of picture, a move, or a run of literal pixels. The decoder writes each pixel
// at its row and column without a bound, so every pixel written must lie in the picture, in
// the row the run started in, and name a colour of the palette. Where the data ends when they are.
std::optional<std::uint64_t> SoundRunsEnd(PictureBytes& bytes, const Layout& layout) {
  const bool fourBit = layout.compression == kRle4;
  const std::int64_t width = layout.width;
  const std::int64_t height = layout.height;
  const auto inPalette = [&](std::uint8_t index) { return index < layout.colours; };
  DataReader data(bytes, layout.dataStart);
  for (std::int64_t row = 0; row < height; ++row) {
    for (std::int64_t column = 0; column < width;) {
      const std::optional<std::uint8_t> first = data.Next();
      const std::optional<std::uint8_t> second = data.Next();
      if (!first || !second) {
        return std::nullopt;  // the decoder stops with an error
      }
      if (*first > 0) {
        // A run of one colour, or two alternating ones, cut at the row's end.
        const std::int64_t count = std::min<std::int64_t>(*first, width - column);
        if (row >= height) {
          return std::nullopt;
        }
        const std::uint8_t high = fourBit ? static_cast<std::uint8_t>(*second >> 4) : *second;
        const std::uint8_t low = fourBit ? static_cast<std::uint8_t>(*second & 0x0F) : *second;
        if (!inPalette(high) || (count > 1 && !inPalette(low))) {
          return std::nullopt;
        }
        column += count;
        continue;
      }
      if (*second == 0) {  // end of line, unless the row has just begun
        if (column != 0) {
          column = width;
        }
      } else if (*second == 1) {  // end of picture
        return data.Position();
      } else if (*second == 2) {  // move right and up
        const std::optional<std::uint8_t> right = data.Next();
        const std::optional<std::uint8_t> up = data.Next();
        if (!right || !up) {
          return std::nullopt;
        }
        column += *right;
        row += *up;
      } else {  // literal pixels, padded to an even number of bytes
        const int count = *second;
        const int byteCount = fourBit ? (count + 1) / 2 : count;
        if (row >= height || column + count > width) {
          return std::nullopt;
        }
        for (int i = 0; i < byteCount; ++i) {
          const std::optional<std::uint8_t> byte = data.Next();
          if (!byte) {
            return std::nullopt;
          }
          const bool secondNibble = fourBit && 2 * i + 1 < count;
          if (!inPalette(fourBit ? static_cast<std::uint8_t>(*byte >> 4) : *byte) ||
              (secondNibble && !inPalette(static_cast<std::uint8_t>(*byte & 0x0F)))) {
            return std::nullopt;
          }
        }
        if (byteCount % 2 != 0 && !data.Next()) {
          return std::nullopt;
        }
        column += count;
      }
    }
  }
  return data.Position();
}

// Uncompressed rows: the decoder fails when any pixel of them is missing, and looks every pixel
// of a palette picture up in the palette. Where the last row's pixels end when they are sound.
std::optional<std::uint64_t> SoundRowsEnd(PictureBytes& bytes, const Layout& layout) {
  const std::uint64_t width = static_cast<std::uint64_t>(layout.width);
  const std::uint64_t height = static_cast<std::uint64_t>(layout.height);
  const std::uint64_t bits = static_cast<std::uint64_t>(layout.bitsPerPixel);
  const std::uint64_t rowSize = (width * bits + 31) / 32 * 4;
  const std::uint64_t pixelBytes = (width * bits + 7) / 8;
  const std::uint64_t lastByte = layout.dataStart + (height - 1) * rowSize + pixelBytes - 1;
  if (!bytes.At(lastByte)) {
    return std::nullopt;
  }
  const bool paletteCoversEveryIndex =
      layout.bitsPerPixel >= 16 || layout.colours >= (std::int64_t{1} << layout.bitsPerPixel);
  if (paletteCoversEveryIndex) {
    return lastByte + 1;
  }
  const std::uint64_t perByte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << bits) - 1);
  for (std::uint64_t row = 0; row < height; ++row) {
    DataReader data(bytes, layout.dataStart + row * rowSize);
    for (std::uint64_t column = 0; column < width;) {
      const std::optional<std::uint8_t> byte = data.Next();
      if (!byte) {
        return std::nullopt;
      }
      for (std::uint64_t k = 0; k < perByte && column < width; ++k, ++column) {
        const auto shift = static_cast<unsigned>(8 - bits * (k + 1));
        if (((*byte >> shift) & mask) >= layout.colours) {
          return std::nullopt;
        }
      }
    }
  }
  return lastByte + 1;
}

}  // namespace

std::optional<std::uint64_t> SoundBmpDataEnd(PictureBytes& bytes) {
  const std::optional<Layout> layout = ReadLayout(bytes);
  if (!layout) {
    return std::nullopt;
  }
  if (layout->compression == kRle8 || layout->compression == kRle4) {
    return SoundRunsEnd(bytes, *layout);
  }
  return SoundRowsEnd(bytes, *layout);
}

bool IsSoundBmp(PictureBytes& bytes) { return SoundBmpDataEnd(bytes).has_value(); }

}  // namespace wexolt::platform
