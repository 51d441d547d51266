#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace wexolt {

// Raw text is taken from the source block by block, each block judged by its own bytes alone.
inline constexpr std::size_t kRawTextBlockSize = 512;
// A block followed by two zero bytes, so that every reading of it ends inside the copy.
inline constexpr std::size_t kWorkCopySize = kRawTextBlockSize + 2;

using RawTextBlock = std::span<const std::uint8_t, kRawTextBlockSize>;
using WorkCopy = std::array<std::uint8_t, kWorkCopySize>;

// The bytes that the cleaning of a copy and the printable runs treat apart.
namespace text_bytes {
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kVerticalTab = 11;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kLastPrintable = 126;
}  // namespace text_bytes

// True when all bytes equal the first.
inline bool IsUniformBlock(RawTextBlock bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [first = bytes[0]](std::uint8_t byte) { return byte == first; });
}

}  // namespace wexolt
