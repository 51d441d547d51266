#pragma once

#include <cstdint>
#include <optional>

#include "platform/image/picture_bytes.h"
#include "platform/image/picture_header.h"

namespace wexolt::platform {

// The length of the framed picture as its own format tells it, from its first byte to its end:
// a PNG's end chunk, a GIF's trailer, a JPEG's end of image (or the start of another image that
// breaks it off), the pixel data of a BMP or the size its header states when that is larger, the
// directories, out-of-line values, strips and tiles of a TIFF. Nothing when the frame ends before
// the picture does, or the structure that leads to the end is broken.
std::optional<std::uint64_t> PictureLength(PictureBytes& bytes, PictureKind kind);

// The length of a PNG up to its end chunk, its chunks walked by their lengths; nothing when a
// chunk runs past the frame or is longer than the format allows.
std::optional<std::uint64_t> PngLength(PictureBytes& bytes);

}  // namespace wexolt::platform
