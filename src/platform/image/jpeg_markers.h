#pragma once

#include <cstdint>
#include <optional>

#include "platform/image/picture_bytes.h"

namespace wexolt::platform {

// A marker of a JPEG stream: where its run of 0xFF fill bytes starts, its code, and the offset
// just after the code, where a segment's length follows.
struct JpegMarker {
  std::uint64_t start = 0;
  std::uint8_t code = 0;
  std::uint64_t after = 0;
};

// The next marker from the offset on that starts a segment, a picture or its end. Stray bytes
// before it, stuffed zeros, restart markers and markers without a segment are passed over, as the
// decoder does; none when the bytes run out first.
std::optional<JpegMarker> NextJpegMarker(PictureBytes& bytes, std::uint64_t position);

}  // namespace wexolt::platform
