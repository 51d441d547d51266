/*
 * Builds little-endian 16- and 32-bit integers from bytes, and splits them back into bytes, with
 * shifts rather than memory copies, so the host's byte order never matters. Callers must supply at
 * least two or four readable or writable bytes.
 */
#pragma once

#include <cstdint>

namespace wexolt::platform {

// Reads and writes of little-endian integers in byte buffers, whatever the host's byte order.

inline std::uint16_t LoadLe16(const std::uint8_t* bytes) {
  // The bytes are promoted to int before the shift, so the high byte is not lost.
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t LoadLe32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::int32_t LoadLe32Signed(const std::uint8_t* bytes) {
  // The bit pattern is kept, so the bytes FF FF FF FF read as -1.
  return static_cast<std::int32_t>(LoadLe32(bytes));
}

inline void StoreLe16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace wexolt::platform
