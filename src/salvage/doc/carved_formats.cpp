#include "salvage/doc/carved_formats.h"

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

}  // namespace

std::span<const CarvedFormat> CarvedFormats() { return kCarvedFormats; }

const CarvedFormat* MatchCarvedFormat(const std::uint8_t* bytes) {
  for (const CarvedFormat& format : kCarvedFormats) {
    if (format.startsAt(bytes)) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace wexolt
