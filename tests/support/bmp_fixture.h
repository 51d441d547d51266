#pragma once

#include <cstdint>
#include <string>

namespace wexolt::test_support {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of each pixel of the pictures made here; every pixel of a small picture differs.
Rgb BmpPixelAt(int x, int y);

// Appends a little-endian value of size bytes.
void PutLe(std::string& bytes, std::uint32_t value, int size);

// A 24-bit bottom-up BMP of the given size, its pixels coloured by pixelAt (x, and y from the
// top).
std::string MakeBmp(int width, int height, Rgb (*pixelAt)(int x, int y) = BmpPixelAt);

// A BMP with an info header, a grey palette of the given number of colours (none for 0), the
// compression code (0 none, 1 RLE8, 2 RLE4) and the pixel data as given.
std::string MakePaletteBmp(int width, int height, int bitsPerPixel, int compression, int colours,
                           const std::string& data);

}  // namespace wexolt::test_support
