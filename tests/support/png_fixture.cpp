/*
 * Builds a PNG byte by byte: the signature, an IHDR for 8-bit RGB or RGBA, a single IDAT holding
 * the scanlines in stored (uncompressed) deflate blocks, and IEND. Every chunk carries a
 * big-endian length and a CRC-32 over its type and data. zlib computes that CRC and also the
 * Adler-32 that ends the zlib stream.
 */
#include "support/png_fixture.h"

#include <algorithm>
#include <cstddef>

#include <zlib.h>

namespace wexolt::test_support {

namespace {

// Writes the most significant byte first, as PNG and zlib store integers; 0x01020304 becomes the
// bytes 01 02 03 04.
void PutBe32(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The starting value comes from calling the algorithm with a null buffer, which lets one helper
// serve both crc32 and adler32.
std::uint32_t Checksum(decltype(&::crc32) algorithm, const std::string& bytes) {
  return static_cast<std::uint32_t>(algorithm(algorithm(0, Z_NULL, 0),
                                              reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size())));
}

// The CRC covers the chunk type and data but not the length.
void PutChunk(std::string& png, const std::string& type, const std::string& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  PutBe32(png, Checksum(::crc32, typed));
}

// A zlib stream of stored deflate blocks.
std::string StoredZlib(const std::string& raw) {
  constexpr std::size_t kMaxStoredBlock = 65535;
  // zlib header: deflate with a 32 KiB window, and a 16-bit value that is a multiple of 31 as zlib
  // requires (0x7801 is 31 times 991).
  std::string stream = "\x78\x01";
  std::size_t at = 0;
  // A do-while, so empty image data still produces one final, empty stored block.
  do {
    const std::size_t count = std::min(kMaxStoredBlock, raw.size() - at);
    // For example, 70000 raw bytes give a 65535-byte block and then a final block of 4465 bytes.
    const bool last = at + count == raw.size();
    // Bit 0 marks the final block and zero type bits mean stored; LEN follows in little-endian
    // order, then NLEN, its ones' complement.
    stream += static_cast<char>(last ? 1 : 0);
    stream += static_cast<char>(count & 0xFF);
    stream += static_cast<char>(count >> 8);
    stream += static_cast<char>(~count & 0xFF);
    stream += static_cast<char>((~count >> 8) & 0xFF);
    stream += raw.substr(at, count);
    at += count;
  } while (at < raw.size());
  // The stream ends with the Adler-32 of the uncompressed data, in big-endian order.
  PutBe32(stream, Checksum(::adler32, raw));
  return stream;
}

}  // namespace

std::string MakePng(int width, int height, Rgb (*pixelAt)(int x, int y),
                    std::uint8_t (*alphaAt)(int x, int y)) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(width));
  PutBe32(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace methods
  // all 0.
  header += {8, static_cast<char>(alphaAt != nullptr ? 6 : 2), 0, 0, 0};
  PutChunk(png, "IHDR", header);
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each scanline starts with its filter byte; a row 2 pixels wide in RGB therefore takes 1 + 6
    // = 7 bytes.
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      const Rgb pixel = pixelAt(x, y);
      raw += {static_cast<char>(pixel.r), static_cast<char>(pixel.g), static_cast<char>(pixel.b)};
      if (alphaAt != nullptr) {
        raw += static_cast<char>(alphaAt(x, y));
      }
    }
  }
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace wexolt::test_support
