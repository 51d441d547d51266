/*
 * Walks a PNG's chunks from just past the signature by their length fields until it reaches the
 * end chunk, refusing any chunk that is longer than the format allows or runs past the frame. The
 * soundness check is only whether that walk reaches an end chunk.
 */
#include "platform/image/png_chunks.h"

#include "platform/file_signatures.h"
#include "platform/image/picture_layout.h"

namespace wexolt::platform {

std::optional<std::uint64_t> PngLength(PictureBytes& bytes) {
  using picture_layout::kPngChunkFraming;
  if (!bytes.Matches(0, kPngSignature)) {
    return std::nullopt;
  }
  std::uint64_t chunk = picture_layout::kPngFirstChunk;
  while (true) {
    const std::optional<std::uint32_t> length = bytes.Be32(chunk);
    // A chunk at offset c with a data length of n spans the 12 bytes of length, type and check sum
    // plus n, so it ends at c + 12 + n, where the next chunk starts.
    if (!length || *length > picture_layout::kPngMaxChunkLength ||
        chunk + kPngChunkFraming + *length > bytes.FrameLength()) {
      return std::nullopt;
    }
    const std::uint64_t next = chunk + kPngChunkFraming + *length;
    // The end chunk's own length is counted, so the result reaches to its check sum.
    if (bytes.Matches(chunk + picture_layout::kPngChunkType, picture_layout::kPngEndType)) {
      return next;
    }
    chunk = next;
  }
}

bool IsSoundPng(PictureBytes& bytes) { return PngLength(bytes).has_value(); }

}  // namespace wexolt::platform
