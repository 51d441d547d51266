#pragma once

#include <cstdint>
#include <limits>

namespace wexolt::platform {

inline constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A limit that grows with a size: base + perUnit x size / unit, rounded down, and kNoLimit where
// that does not fit in 64 bits. The unit (at least 1) lets a rate be given per KiB or per MiB;
// it is at most 2^32 - 1 so that the product of the remainders below stays within 64 bits.
constexpr std::uint64_t ScaledLimit(std::uint64_t base, std::uint64_t perUnit, std::uint64_t size,
                                    std::uint32_t unit = 1) {
  const auto add = [](std::uint64_t a, std::uint64_t b) {
    return a > kNoLimit - b ? kNoLimit : a + b;
  };
  const auto multiply = [](std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kNoLimit / b ? kNoLimit : a * b;
  };
  // perUnit x size / unit, split so that no step overflows unless the result does: whole units
  // of the size, then its rest at the whole and the partial rate.
  const std::uint64_t wholeUnits = size / unit;
  const std::uint64_t rest = size % unit;
  const std::uint64_t grown = add(multiply(perUnit, wholeUnits),
                                  perUnit / unit * rest + perUnit % unit * rest / unit);
  return add(base, grown);
}

}  // namespace wexolt::platform
