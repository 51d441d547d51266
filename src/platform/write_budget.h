#pragma once

#include <cstdint>
#include <limits>

namespace wexolt::platform {

// What one input may cause to be written, scratch and output together: a fixed allowance and a
// multiple of the input's size. A hostile file thus cannot fill the disk, while a real document
// of any size keeps room for everything it holds.
inline constexpr std::uint64_t kBudgetBaseBytes = 64ull << 20;
inline constexpr std::uint64_t kBudgetBytesPerInputByte = 16;

// The budget for an input of that size; saturates instead of wrapping.
inline std::uint64_t WriteBudgetFor(std::uint64_t inputSize) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  if (inputSize > (kLargest - kBudgetBaseBytes) / kBudgetBytesPerInputByte) {
    return kLargest;
  }
  return kBudgetBaseBytes + kBudgetBytesPerInputByte * inputSize;
}

}  // namespace wexolt::platform
