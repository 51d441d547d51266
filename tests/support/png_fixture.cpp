#include "support/png_fixture.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace wexolt::testing {

namespace {

void PutBe32(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
}

std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : bytes) {
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutChunk(std::string& png, const std::string& type, const std::string& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  PutBe32(png, Crc32(typed));
}

// A zlib stream of stored deflate blocks.
std::string StoredZlib(const std::string& raw) {
  constexpr std::size_t kMaxStoredBlock = 65535;
  std::string stream = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t count = std::min(kMaxStoredBlock, raw.size() - at);
    const bool last = at + count == raw.size();
    stream += static_cast<char>(last ? 1 : 0);
    stream += static_cast<char>(count & 0xFF);
    stream += static_cast<char>(count >> 8);
    stream += static_cast<char>(~count & 0xFF);
    stream += static_cast<char>((~count >> 8) & 0xFF);
    stream += raw.substr(at, count);
    at += count;
  } while (at < raw.size());
  PutBe32(stream, Adler32(raw));
  return stream;
}

}  // namespace

std::string MakePng(int width, int height, Rgb (*pixelAt)(int x, int y),
                    std::uint8_t (*alphaAt)(int x, int y)) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(width));
  PutBe32(header, static_cast<std::uint32_t>(height));
  header += {8, static_cast<char>(alphaAt != nullptr ? 6 : 2), 0, 0, 0};
  PutChunk(png, "IHDR", header);
  std::string raw;
  for (int y = 0; y < height; ++y) {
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

}  // namespace wexolt::testing
