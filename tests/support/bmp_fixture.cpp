/*
 * Builds BMP file images in memory for tests. MakeBmp writes the 14-byte file header and 40-byte
 * info header (54 bytes together) for a 24-bit picture, then its rows, last row first, each padded
 * to a multiple of four bytes. MakePaletteBmp writes the same headers for any bit depth and
 * compression, followed by a grey palette and the caller's pixel data unchanged. Every header
 * field goes through PutLe as little-endian, and BmpPixelAt is the default colouring.
 */
#include "support/bmp_fixture.h"

namespace wexolt::test_support {

Rgb BmpPixelAt(int x, int y) {
  // Values wrap modulo 256 through the uint8_t cast, so red tells columns apart only for x up to 8
  // (30*8 = 240, while 30*9 wraps to 14) and green tells rows apart only for y up to 4.
  return {static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(60 * y), 200};
}

void PutLe(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    // Lowest byte first: the value 54 with size 4 appends 0x36, 0, 0, 0.
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string MakeBmp(int width, int height, Rgb (*pixelAt)(int x, int y)) {
  // Each row holds 3 bytes per pixel rounded up to a multiple of 4: width 5 gives 15 bytes, and
  // (15 + 3) / 4 * 4 = 16.
  const int rowSize = (3 * width + 3) / 4 * 4;
  const auto imageSize = static_cast<std::uint32_t>(rowSize * height);
  std::string bytes = "BM";
  // The file size field is the 54 header bytes plus the pixel data.
  PutLe(bytes, 54 + imageSize, 4);
  PutLe(bytes, 0, 4);
  // Pixel data starts straight after the headers, as this picture has no palette.
  PutLe(bytes, 54, 4);
  PutLe(bytes, 40, 4);
  PutLe(bytes, static_cast<std::uint32_t>(width), 4);
  PutLe(bytes, static_cast<std::uint32_t>(height), 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, 24, 2);
  PutLe(bytes, 0, 4);
  PutLe(bytes, imageSize, 4);
  PutLe(bytes, 2835, 4);
  PutLe(bytes, 2835, 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, 0, 4);
  // Rows are stored bottom first, so y counts down from height - 1, while pixelAt still receives y
  // measured from the top.
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const Rgb pixel = pixelAt(x, y);
      // Each pixel is stored as blue, green, red.
      row += {static_cast<char>(pixel.b), static_cast<char>(pixel.g), static_cast<char>(pixel.r)};
    }
    // Pads the row with zero bytes up to rowSize.
    row.resize(static_cast<std::size_t>(rowSize), '\0');
    bytes += row;
  }
  return bytes;
}

std::string MakePaletteBmp(int width, int height, int bitsPerPixel, int compression, int colours,
                           const std::string& data) {
  const auto paletteSize = static_cast<std::uint32_t>(4 * colours);
  // Each palette entry takes 4 bytes, so pixel data follows at 54 + 4 * colours: 16 colours put it
  // at offset 118.
  const std::uint32_t dataOffset = 54 + paletteSize;
  std::string bytes = "BM";
  PutLe(bytes, dataOffset + static_cast<std::uint32_t>(data.size()), 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, dataOffset, 4);
  PutLe(bytes, 40, 4);
  PutLe(bytes, static_cast<std::uint32_t>(width), 4);
  PutLe(bytes, static_cast<std::uint32_t>(height), 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, static_cast<std::uint32_t>(bitsPerPixel), 2);
  PutLe(bytes, static_cast<std::uint32_t>(compression), 4);
  PutLe(bytes, static_cast<std::uint32_t>(data.size()), 4);
  PutLe(bytes, 2835, 4);
  PutLe(bytes, 2835, 4);
  PutLe(bytes, static_cast<std::uint32_t>(colours), 4);
  PutLe(bytes, 0, 4);
  for (int i = 0; i < colours; ++i) {
    // Grey levels spread evenly from 0 to 255: with 4 colours, i * 255 / 3 gives 0, 85, 170 and
    // 255. A single colour gets 0, which also avoids dividing by zero.
    const auto grey = static_cast<char>(colours > 1 ? i * 255 / (colours - 1) : 0);
    // Entries are blue, green, red and a reserved zero byte.
    bytes += {grey, grey, grey, '\0'};
  }
  return bytes + data;
}

}  // namespace wexolt::test_support
