#pragma once

#include <cstdint>

#include "platform/scaled_limit.h"

namespace wexolt::platform {

// What one input may cause to be written, scratch and output together: a fixed allowance and a
// multiple of the input's size. A hostile file thus cannot fill the disk, while a real document
// of any size keeps room for everything it holds.
inline constexpr std::uint64_t kBudgetBaseBytes = 64ull << 20;
inline constexpr std::uint64_t kBudgetBytesPerInputByte = 16;

// The budget for an input of that size; saturates instead of wrapping.
inline std::uint64_t WriteBudgetFor(std::uint64_t inputSize) {
  return ScaledLimit(kBudgetBaseBytes, kBudgetBytesPerInputByte, inputSize);
}

}  // namespace wexolt::platform
