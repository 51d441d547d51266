#pragma once

#include <cstdint>
#include <optional>

#include "platform/image/picture_bytes.h"

namespace wexolt::platform {

// The length of a PNG up to its end chunk, its chunks walked by their lengths; nothing when a
// chunk runs past the frame or is longer than the format allows.
std::optional<std::uint64_t> PngLength(PictureBytes& bytes);

// libpng passes over a chunk by reading it through, and the library's stream keeps answering
// reads past the end of the file, so a length field of gigabytes costs that many reads. The
// picture is refused when a chunk before the end chunk runs past the end or is longer than libpng
// allows: the decoder fails on those anyway.
bool IsSoundPng(PictureBytes& bytes);

}  // namespace wexolt::platform
