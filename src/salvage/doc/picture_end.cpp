#include "salvage/doc/picture_end.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/file_signatures.h"
#include "platform/image/bmp_structure.h"
#include "platform/image/jpeg_markers.h"
#include "platform/image/picture_layout.h"

namespace wexolt {

namespace {

namespace layout = picture_layout;
using platform::PictureBytes;

std::optional<std::uint64_t> WithinFrame(PictureBytes& bytes, std::uint64_t length) {
  return length <= bytes.FrameLength() ? std::optional<std::uint64_t>(length) : std::nullopt;
}

// Sub-blocks from the offset on: where the one after the zero-length terminator starts.
std::optional<std::uint64_t> AfterSubBlocks(PictureBytes& bytes, std::uint64_t position) {
  std::optional<std::uint8_t> size = bytes.At(position++);
  while (size && *size != 0) {
    position += *size;
    size = bytes.At(position++);
  }
  return size ? std::optional<std::uint64_t>(position) : std::nullopt;
}

// What one directory entry of a TIFF holds: its type, its count, and where its values are.
struct TiffEntry {
  std::uint32_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t valuesAt = 0;  // inside the entry when they fit in four bytes
};

std::uint64_t TiffTypeSize(std::uint32_t type) {
  // BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT,
  // DOUBLE, IFD.
  constexpr std::array<std::uint64_t, 14> kSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < kSizes.size() ? kSizes[type] : 0;
}

// The directories in their chain, each with every value it points to, and the strips or tiles
// its offsets and byte counts name. A chain is followed for at most this many directories.
constexpr std::size_t kMaxTiffDirectories = 64;

}  // namespace

// The pixel data the decoder reads, and as far as the header's file size when that lies further
// and inside the frame: some writers leave a profile or padding after the pixels.
std::optional<std::uint64_t> BmpLength(PictureBytes& bytes) {
  const std::optional<std::uint64_t> dataEnd = platform::SoundBmpDataEnd(bytes);
  const std::optional<std::uint32_t> statedSize = bytes.Le32(layout::kBmpFileSize);
  if (!dataEnd || !statedSize) {
    return std::nullopt;
  }
  return *statedSize <= bytes.FrameLength() ? std::max<std::uint64_t>(*dataEnd, *statedSize)
                                            : *dataEnd;
}

// Marker segments and entropy-coded data up to the end of image. Bytes between segments are
// passed over up to the next marker, as the decoder does; a second start of image means that this
// picture broke off before it.
std::optional<std::uint64_t> JpegLength(PictureBytes& bytes) {
  if (!bytes.Matches(0, platform::kJpegSignature)) {
    return std::nullopt;
  }
  std::uint64_t position = platform::kJpegSignature.size();
  while (true) {
    const std::optional<platform::JpegMarker> marker = platform::NextJpegMarker(bytes, position);
    if (!marker) {
      return std::nullopt;
    }
    if (marker->code == layout::kJpegEndOfImage) {
      return marker->after;
    }
    if (marker->code == layout::kJpegStartOfImage) {
      return marker->start;
    }
    const std::optional<std::uint32_t> length = bytes.Be16(marker->after);
    if (!length) {
      return std::nullopt;
    }
    if (*length < 2) {
      return marker->start;  // no decoder reads past a segment that cannot be skipped
    }
    position = marker->after + *length;
  }
}

// Every block up to the trailer, the images of an animation included; bytes of no block are
// passed over one by one, as the decoder does.
std::optional<std::uint64_t> GifLength(PictureBytes& bytes) {
  if (!bytes.Matches(0, platform::kGifSignature)) {
    return std::nullopt;
  }
  const std::optional<std::uint8_t> screenFlags = bytes.At(layout::kGifScreenFlags);
  if (!screenFlags) {
    return std::nullopt;
  }
  std::uint64_t position = layout::kGifScreenEnd + layout::GifColourTableSize(*screenFlags);
  while (true) {
    const std::optional<std::uint64_t> block = bytes.FindAny(
        position, {layout::kGifExtension, layout::kGifImageDescriptor, layout::kGifTrailer});
    const std::optional<std::uint8_t> type = block ? bytes.At(*block) : std::nullopt;
    if (!type) {
      return std::nullopt;
    }
    if (*type == layout::kGifTrailer) {
      return *block + 1;
    }
    std::optional<std::uint64_t> next;
    if (*type == layout::kGifImageDescriptor) {
      const std::optional<std::uint8_t> imageFlags = bytes.At(*block + layout::kGifImageFlags);
      if (!imageFlags) {
        return std::nullopt;
      }
      // The code size byte, then the image data.
      next = AfterSubBlocks(bytes, *block + layout::kGifImageDescriptorSize +
                                       layout::GifColourTableSize(*imageFlags) + 1);
    } else if (bytes.At(*block + 1) == layout::kGifGraphicControl) {
      next = *block + layout::kGifGraphicControlSize;
    } else {
      next = AfterSubBlocks(bytes, *block + 2);
    }
    if (!next) {
      return std::nullopt;
    }
    position = *next;
  }
}

std::optional<std::uint64_t> TiffLength(PictureBytes& bytes) {
  bool bigEndian = false;
  if (bytes.Matches(0, platform::kTiffBigEndianMark)) {
    bigEndian = true;
  } else if (!bytes.Matches(0, platform::kTiffLittleEndianMark)) {
    return std::nullopt;
  }
  const auto field = [&](std::uint64_t offset, std::size_t size) {
    return bytes.Field(offset, size, bigEndian);
  };
  constexpr std::uint32_t kStripOffsets = 273;
  constexpr std::uint32_t kStripByteCounts = 279;
  constexpr std::uint32_t kTileOffsets = 324;
  constexpr std::uint32_t kTileByteCounts = 325;
  constexpr std::uint64_t kEntrySize = layout::kTiffEntrySize;
  if (field(layout::kTiffMagicAt, 2) != layout::kTiffMagic) {
    return std::nullopt;
  }
  std::uint64_t end = layout::kTiffHeaderSize;
  std::optional<std::uint32_t> directory = field(layout::kTiffFirstDirectory, 4);
  std::vector<std::uint32_t> met;
  while (directory && *directory != 0 && met.size() < kMaxTiffDirectories &&
         std::find(met.begin(), met.end(), *directory) == met.end()) {
    met.push_back(*directory);
    const std::optional<std::uint32_t> entryCount = field(*directory, 2);
    if (!entryCount) {
      return std::nullopt;
    }
    const std::uint64_t entriesEnd = std::uint64_t{*directory} + 2 + kEntrySize * *entryCount;
    end = std::max(end, entriesEnd + 4);
    if (end > bytes.FrameLength()) {
      return std::nullopt;
    }
    std::optional<TiffEntry> offsets;
    std::optional<TiffEntry> counts;
    for (std::uint64_t at = std::uint64_t{*directory} + 2; at < entriesEnd; at += kEntrySize) {
      const std::optional<std::uint32_t> tag = field(at, 2);
      const std::optional<std::uint32_t> type = field(at + 2, 2);
      const std::optional<std::uint32_t> count = field(at + 4, 4);
      if (!tag || !type || !count) {
        return std::nullopt;
      }
      TiffEntry entry{*type, *count, at + 8};
      const std::uint64_t size = TiffTypeSize(*type) * *count;
      if (size > 4) {
        const std::optional<std::uint32_t> valuesAt = field(at + 8, 4);
        if (!valuesAt || std::uint64_t{*valuesAt} + size > bytes.FrameLength()) {
          return std::nullopt;
        }
        entry.valuesAt = *valuesAt;
        end = std::max(end, entry.valuesAt + size);
      }
      if (*tag == kStripOffsets || *tag == kTileOffsets) {
        offsets = entry;
      } else if (*tag == kStripByteCounts || *tag == kTileByteCounts) {
        counts = entry;
      }
    }
    // Strips or tiles that cannot be told apart leave the end unknown.
    if (offsets.has_value() != counts.has_value() ||
        (offsets && offsets->count != counts->count)) {
      return std::nullopt;
    }
    if (offsets) {
      const std::uint64_t offsetSize = TiffTypeSize(offsets->type);
      const std::uint64_t countSize = TiffTypeSize(counts->type);
      const auto isIndex = [](std::uint64_t size) { return size == 2 || size == 4; };
      if (!isIndex(offsetSize) || !isIndex(countSize)) {
        return std::nullopt;
      }
      for (std::uint64_t i = 0; i < offsets->count; ++i) {
        const std::optional<std::uint32_t> start =
            field(offsets->valuesAt + i * offsetSize, static_cast<std::size_t>(offsetSize));
        const std::optional<std::uint32_t> length =
            field(counts->valuesAt + i * countSize, static_cast<std::size_t>(countSize));
        if (!start || !length) {
          return std::nullopt;
        }
        end = std::max(end, std::uint64_t{*start} + *length);
        if (end > bytes.FrameLength()) {
          return std::nullopt;
        }
      }
    }
    directory = field(entriesEnd, 4);
  }
  return WithinFrame(bytes, end);
}

}  // namespace wexolt
