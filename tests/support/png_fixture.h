#pragma once

#include <cstdint>
#include <string>

#include "support/bmp_fixture.h"

namespace wexolt::test_support {

// A PNG of 8-bit samples whose image data is stored uncompressed, so that its size is known from
// its dimensions: about 3 (RGB) or 4 (RGBA) bytes a pixel. With alphaAt the picture carries an
// alpha channel (0 transparent, 255 opaque); without it, none.
std::string MakePng(int width, int height, Rgb (*pixelAt)(int x, int y) = BmpPixelAt,
                    std::uint8_t (*alphaAt)(int x, int y) = nullptr);

}  // namespace wexolt::test_support
