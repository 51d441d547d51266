#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/file.h"
#include "platform/image/picture_bytes.h"

namespace wexolt::platform {

// The picture formats the image control reads and writes.
enum class PictureKind { kBmp, kJpeg, kTiff, kPng, kGif };

// What a picture file's header declares, read before any decoder allocates for it.
struct PictureHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // What a decoder allocates for the picture, in pixels.
  std::uint64_t PixelCount() const { return std::uint64_t{width} * height; }
};

// A decoder allocates the whole picture from the header before it reads any pixel data, so a
// header of a few bytes could ask for gigabytes. Pictures above this size (a 6000 x 4000
// photograph) are not decoded.
inline constexpr std::uint64_t kMaxDecodedPixels = 24'000'000;

// Reads the header of the framed picture as the given kind, the way that kind's decoder reads
// it. Nothing when the header is cut short, malformed, or declares an empty picture.
std::optional<PictureHeader> ReadPictureHeader(PictureBytes& bytes, PictureKind kind);
// The same, for the whole file from its start.
std::optional<PictureHeader> ReadPictureHeader(File& file, PictureKind kind);

// The reader of each kind, which its row of the format table names (picture_formats.h).
std::optional<PictureHeader> ReadBmpHeader(PictureBytes& bytes);
std::optional<PictureHeader> ReadJpegHeader(PictureBytes& bytes);
std::optional<PictureHeader> ReadTiffHeader(PictureBytes& bytes);
std::optional<PictureHeader> ReadPngHeader(PictureBytes& bytes);
std::optional<PictureHeader> ReadGifHeader(PictureBytes& bytes);

// What must hold before a picture is handed to the library's decoder: its header declares no
// more than kMaxDecodedPixels, and the structures that the decoder takes on trust stay inside
// its buffers (BMP runs and palette indexes, GIF code sizes, codes and colours, PNG chunk
// lengths). The header's size then; nothing for a picture that is refused, or that the decoder
// would refuse as well.
std::optional<PictureHeader> CheckPicture(PictureBytes& bytes, PictureKind kind);
std::optional<PictureHeader> CheckPicture(std::span<const std::uint8_t> picture, PictureKind kind);

}  // namespace wexolt::platform
