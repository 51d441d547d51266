#pragma once

#include <cstdint>
#include <optional>

#include "platform/image/picture_bytes.h"

namespace wexolt {

// The length of the framed picture as its own format tells it, from its first byte to its end:
// what the carver cuts out. Nothing when the frame ends before the picture does, or the structure
// that leads to the end is broken. A PNG's end is platform::PngLength, which the checks before
// decoding share.

// The pixel data of a BMP, or the size its header states when that is larger.
std::optional<std::uint64_t> BmpLength(platform::PictureBytes& bytes);
// A JPEG's end of image, or the start of another image that breaks it off.
std::optional<std::uint64_t> JpegLength(platform::PictureBytes& bytes);
// The directories, out-of-line values, strips and tiles of a TIFF.
std::optional<std::uint64_t> TiffLength(platform::PictureBytes& bytes);
// A GIF's trailer.
std::optional<std::uint64_t> GifLength(platform::PictureBytes& bytes);

}  // namespace wexolt
