#pragma once

#include <cstdint>
#include <optional>

#include "platform/image/picture_bytes.h"

namespace wexolt::platform {

// Whether the library's BMP decoder reads the framed picture without writing or reading outside
// its buffers. The decoder writes run-length data wherever the runs say, through the picture's
// edges and past its buffer, and looks pixels up in its palette without checking the index; so
// the picture is read here first as the decoder reads it, and refused when a run leaves its row
// or the picture, or a pixel names a colour beyond the palette. Also false for what the decoder
// itself refuses (a bad header, data cut short), which gives no picture either way.
bool IsSoundBmp(PictureBytes& bytes);
// The same walk; where the pixel data that the decoder reads ends, from the picture's start.
std::optional<std::uint64_t> SoundBmpDataEnd(PictureBytes& bytes);

}  // namespace wexolt::platform
