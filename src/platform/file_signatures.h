#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The bytes that open the kinds of file the program tells apart by their content.
namespace wexolt::platform {

// "PK": every zip record starts with it, so a package does; two bytes naming the record follow.
inline constexpr std::array<std::uint8_t, 2> kZipSignature = {0x50, 0x4B};
// The first eight bytes of a compound file's header.
inline constexpr std::array<std::uint8_t, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                                       0xA1, 0xB1, 0x1A, 0xE1};

// Pictures.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47,
                                                              0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::array<std::uint8_t, 2> kBmpSignature = {'B', 'M'};
inline constexpr std::array<std::uint8_t, 3> kGifSignature = {'G', 'I', 'F'};
// A JPEG's start-of-image marker.
inline constexpr std::array<std::uint8_t, 2> kJpegSignature = {0xFF, 0xD8};
// A TIFF starts with the byte order of its fields.
inline constexpr std::array<std::uint8_t, 2> kTiffLittleEndianMark = {'I', 'I'};
inline constexpr std::array<std::uint8_t, 2> kTiffBigEndianMark = {'M', 'M'};

// A file's kind is told by the first two bytes of its signature alone ("PK", D0 CF), so that a
// damaged header still sends the file to the engine of its kind.
inline constexpr std::size_t kKindMarkSize = 2;

// Whether the signature stands at the bytes, where the caller knows that as many bytes are there.
constexpr bool StandsAt(const std::uint8_t* bytes, std::span<const std::uint8_t> signature) {
  return std::equal(signature.begin(), signature.end(), bytes);
}

// Whether the bytes begin with the signature; false when there are fewer of them.
constexpr bool StartsWith(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && StandsAt(bytes.data(), signature);
}

// Whether the bytes begin with the kind mark of the signature: its first two bytes.
constexpr bool StartsWithKindMark(std::span<const std::uint8_t> bytes,
                                  std::span<const std::uint8_t> signature) {
  return StartsWith(bytes, signature.first(kKindMarkSize));
}

}  // namespace wexolt::platform
