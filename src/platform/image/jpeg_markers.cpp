/*
 * Finds the next JPEG marker that heads a segment by searching for 0xFF, skipping any further fill
 * bytes, and looping past codes that stand alone.
 */
#include "platform/image/jpeg_markers.h"

namespace wexolt::platform {

std::optional<JpegMarker> NextJpegMarker(PictureBytes& bytes, std::uint64_t position) {
  while (true) {
    const std::optional<std::uint64_t> start = bytes.FindAny(position, {0xFF});
    if (!start) {
      return std::nullopt;
    }
    position = *start;
    std::optional<std::uint8_t> byte = bytes.At(position);
    while (byte == 0xFF) {
      byte = bytes.At(++position);
    }
    if (!byte) {
      return std::nullopt;
    }
    const std::uint8_t code = *byte;
    ++position;
    // These are a stuffed zero, the restart markers and a marker with no segment; the search goes
    // on from the byte after them.
    const bool standsAlone = code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0x01;
    if (!standsAlone) {
      return JpegMarker{*start, code, position};
    }
  }
}

}  // namespace wexolt::platform
