#pragma once

#include <cstdint>
#include <limits>

namespace wexolt::platform {

// What one input may cause to be written, scratch and output together, on one engine path:
// a fixed base and a multiple of the input's size.
inline constexpr std::uint64_t kBudgetBaseBytes = 64ull << 20;
inline constexpr std::uint64_t kBudgetBytesPerInputByte = 16;

// The budget for an input of the given size; saturates instead of wrapping around.
inline std::uint64_t WriteBudgetFor(std::uint64_t inputSize) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (inputSize > (kMax - kBudgetBaseBytes) / kBudgetBytesPerInputByte) {
    return kMax;
  }
  return kBudgetBaseBytes + inputSize * kBudgetBytesPerInputByte;
}

}  // namespace wexolt::platform
