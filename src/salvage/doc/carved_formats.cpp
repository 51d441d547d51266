#include "salvage/doc/carved_formats.h"

#include <cstddef>
#include <iterator>

#include "platform/file_signatures.h"
#include "platform/image/picture_layout.h"
#include "platform/image/png_chunks.h"
#include "salvage/doc/picture_end.h"

namespace wexolt {

namespace {

namespace layout = picture_layout;
using platform::PictureKind;
using platform::StandsAt;

constexpr CarvedFormat kCarvedFormats[] = {
    {PictureKind::kBmp, "bmp",
     [](const std::uint8_t* bytes) { return StandsAt(bytes, platform::kBmpSignature); },
     &BmpLength},
    // Start of image, then a JFIF header: marker, two length bytes of any value, "JFIF" and a zero.
    {PictureKind::kJpeg, "Jpg",
     [](const std::uint8_t* bytes) {
       return StandsAt(bytes, layout::kJfifStart) &&
              StandsAt(bytes + layout::kJfifIdentifierAt, layout::kJfifIdentifier);
     },
     &JpegLength},
    {PictureKind::kTiff, "Tif",
     [](const std::uint8_t* bytes) {
       return StandsAt(bytes, layout::kTiffLittleEndianStart) ||
              StandsAt(bytes, layout::kTiffBigEndianStart);
     },
     &TiffLength},
    {PictureKind::kPng, "Png",
     [](const std::uint8_t* bytes) { return StandsAt(bytes, platform::kPngSignature); },
     &platform::PngLength},
    {PictureKind::kGif, "Gif",
     [](const std::uint8_t* bytes) { return StandsAt(bytes, platform::kGifSignature); },
     &GifLength},
};

// The rows from kRow on, tested in turn. The carver tests every byte of its source, so each
// test is a call the compiler sees and inlines, not one through the row's pointer.
template <std::size_t kRow = 0>
const CarvedFormat* MatchFromRow(const std::uint8_t* bytes) {
  if constexpr (kRow == std::size(kCarvedFormats)) {
    return nullptr;
  } else {
    constexpr auto startsAt = kCarvedFormats[kRow].startsAt;
    return startsAt(bytes) ? &kCarvedFormats[kRow] : MatchFromRow<kRow + 1>(bytes);
  }
}

}  // namespace

std::span<const CarvedFormat> CarvedFormats() { return kCarvedFormats; }

const CarvedFormat* MatchCarvedFormat(const std::uint8_t* bytes) { return MatchFromRow(bytes); }

}  // namespace wexolt
